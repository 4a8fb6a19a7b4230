// Voice typing through the dispatcher: a recording stands in for the microphone, and the events
// the page would receive are collected.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "support/invoke.h"
#include "support/net/test_dispatch.h"
#include "voice_typing/dictation.h"
#include "voice_typing/voice_typing_commands.h"

namespace tovrin::test {
namespace {

namespace fs = std::filesystem;

struct Event {
  std::string name;
  json payload;
};

class EventHost : public TestHost {
 public:
  void emit(std::string_view event, const json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
    changed_.notify_all();
  }

  // Waits for an event of that name (of that session, if one is named) as long as events keep
  // coming (a loaded machine hears the recording slowly); the events so far when it came, or a
  // failure once a minute passed without one.
  std::vector<Event> wait_for(const std::string& name, std::optional<std::uint64_t> session = std::nullopt) {
    std::unique_lock lock(mutex_);
    const auto came = [&] {
      for (const auto& e : events_) {
        if (e.name == name && (!session || e.payload.value("session", json()) == *session)) return true;
      }
      return false;
    };
    for (std::size_t seen = events_.size(); !came();) {
      if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return events_.size() != seen; })) break;
      seen = events_.size();
    }
    EXPECT_TRUE(came()) << "no " << name << " event" << (session ? " of session " + std::to_string(*session) : "");
    return events_;
  }

  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

// Sets a variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
};

class VoiceTyping : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!VOICE_TYPING_HAS_RECORDING) GTEST_SKIP() << "needs sox and pocketsphinx-testdata (scripts/install-deps)";
  }
  ScopedEnv recording_{"TOVRIN_VOICE_TYPING_RECORDING", VOICE_TYPING_RECORDING};
  EventHost host_;
  TestDispatch dispatch_{host_};
};

std::string final_text(const std::vector<Event>& events) {
  std::string text;
  for (const auto& e : events) {
    if (e.name == "voice-typing-final") text += e.payload["text"].get<std::string>() + " ";
  }
  return text;
}

TEST_F(VoiceTyping, HearsTheRecordingAndEndsAfterTheSilence) {
  auto started = dispatch_.call("start_voice_typing");
  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(*started, nullptr);
  auto events = host_.wait_for("voice-typing-ended");
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().name, "voice-typing-started");
  EXPECT_EQ(events.front().payload["language"], "en-US");
  EXPECT_EQ(events[1].name, "voice-typing-partial");
  EXPECT_EQ(events.back().name, "voice-typing-ended");
  EXPECT_EQ(events.back().payload["reason"], "silence");
  EXPECT_FALSE(events.back().payload.contains("error"));
  // "he was not an ill disposed young man": words the model is known to find in it.
  const auto text = final_text(events);
  EXPECT_NE(text.find("he was not"), std::string::npos) << text;
  EXPECT_NE(text.find("young man"), std::string::npos) << text;
  // The final text comes after every partial of its utterance.
  EXPECT_EQ(events[events.size() - 2].name, "voice-typing-final");
}

TEST_F(VoiceTyping, StopEndsListeningWithWhatWasHeardSoFar) {
  ASSERT_TRUE(dispatch_.call("start_voice_typing"));
  host_.wait_for("voice-typing-partial");
  ASSERT_TRUE(dispatch_.call("stop_voice_typing"));
  auto events = host_.wait_for("voice-typing-ended");
  EXPECT_EQ(events.back().payload["reason"], "stopped");
  EXPECT_EQ(events[events.size() - 2].name, "voice-typing-final");
  EXPECT_FALSE(final_text(events).empty());
}

TEST_F(VoiceTyping, ASecondStartWhileListeningEndsIt) {
  ASSERT_TRUE(dispatch_.call("start_voice_typing"));
  host_.wait_for("voice-typing-started");
  auto second = dispatch_.call("start_voice_typing");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, nullptr);
  auto events = host_.wait_for("voice-typing-ended");
  EXPECT_EQ(events.back().payload["reason"], "stopped");
  // Ended, so the next start listens again.
  ASSERT_TRUE(dispatch_.call("start_voice_typing"));
  events = host_.wait_for("voice-typing-partial");
  EXPECT_EQ(
      std::count_if(events.begin(), events.end(), [](const Event& e) { return e.name == "voice-typing-started"; }), 2);
  ASSERT_TRUE(dispatch_.call("stop_voice_typing"));
}

// Whether this process holds the file open: the recording is the microphone here.
bool held_open(const fs::path& file) {
  const fs::path wanted = fs::canonical(file);
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    if (fs::read_symlink(fd.path(), ec) == wanted) return true;
  }
  return false;
}

std::vector<std::string> names_of_session(const std::vector<Event>& events, std::uint64_t session) {
  std::vector<std::string> names;
  for (const auto& e : events) {
    if (e.payload.value("session", json()) == session) names.push_back(e.name);
  }
  return names;
}

// The model is held back (as on a slow machine) until the test lets it load: a session stopped
// meanwhile lets go of the microphone at once, and the next start neither waits for it nor hears
// from it.
TEST_F(VoiceTyping, AStopWhileTheModelLoadsClosesTheMicrophoneAndTheNextStartListens) {
  ScratchHome home;
  const fs::path gate = home.path() / "model-may-load";
  ScopedEnv env("TOVRIN_VOICE_TYPING_MODEL_GATE", gate.string());
  ASSERT_TRUE(dispatch_.call("start_voice_typing", R"({"session":1})"));
  EXPECT_TRUE(held_open(VOICE_TYPING_RECORDING));
  ASSERT_TRUE(dispatch_.call("stop_voice_typing", R"({"session":1})"));
  EXPECT_FALSE(held_open(VOICE_TYPING_RECORDING));
  // A stop naming another session leaves the one under way alone.
  ASSERT_TRUE(dispatch_.call("start_voice_typing", R"({"session":2})"));
  ASSERT_TRUE(dispatch_.call("stop_voice_typing", R"({"session":1})"));
  EXPECT_TRUE(held_open(VOICE_TYPING_RECORDING));

  test::write_file(gate, "");
  const auto second = names_of_session(host_.wait_for("voice-typing-partial"), 2);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second.front(), "voice-typing-started");
  EXPECT_NE(std::ranges::find(second, "voice-typing-partial"), second.end());
  const auto first = names_of_session(host_.wait_for("voice-typing-ended"), 1);
  EXPECT_EQ(first, std::vector<std::string>{"voice-typing-ended"});
  ASSERT_TRUE(dispatch_.call("stop_voice_typing", R"({"session":2})"));
}

// Presses in quick succession while the model loads slowly (held back until the row lets it load):
// every session ends once and says nothing after that, the last one listens, and the microphone
// is let go of at the end. The application must live through each row.
TEST_F(VoiceTyping, QuickStartsAndStopsWhileTheModelLoadsEndEachSessionOnce) {
  using namespace std::chrono_literals;
  struct Timing {
    const char* name;
    std::chrono::milliseconds stop_after;   // from a start to its stop
    std::chrono::milliseconds start_after;  // from a stop to the next start
    std::chrono::milliseconds load_after;   // from the first start until the model may load
    std::uint64_t stopped;                  // the sessions started and stopped before the last
  } timings[] = {
      {"every press at once, the model loads after them", 0ms, 0ms, 300ms, 8},
      {"the model loads among the presses", 20ms, 20ms, 150ms, 10},
      {"the model loads at once, stopped while it loads", 200ms, 0ms, 0ms, 3},
      {"the model loads at once, pressed again at once", 0ms, 0ms, 0ms, 3},
  };
  // A race shows only now and then: the table is gone through a few times.
  for (int round = 1; round <= 2; ++round) {
    for (const auto& timing : timings) {
      SCOPED_TRACE(std::string(timing.name) + ", round " + std::to_string(round));
      ScratchHome home;
      auto settings = voice_typing::dictation_settings();
      settings.model_gate = home.path() / "model-may-load";
      EventHost host;
      {
        voice_typing::Dictation dictation;
        std::jthread gate([&] {
          std::this_thread::sleep_for(timing.load_after);
          test::write_file(*settings.model_gate, "");
        });
        const std::uint64_t last = timing.stopped + 1;
        for (std::uint64_t session = 1; session < last; ++session) {
          ASSERT_TRUE(dictation.start(host, settings, session));
          std::this_thread::sleep_for(timing.stop_after);
          dictation.stop(voice_typing::EndReason::Stopped, session);
          std::this_thread::sleep_for(timing.start_after);
        }
        ASSERT_TRUE(dictation.start(host, settings, last));
        // The last one listens: its model loaded, which no stop held back.
        host.wait_for("voice-typing-started", last);
        dictation.stop(voice_typing::EndReason::Stopped, last);
        for (std::uint64_t session = 1; session <= last; ++session) {
          const auto names = names_of_session(host.wait_for("voice-typing-ended", session), session);
          EXPECT_EQ(std::ranges::count(names, "voice-typing-ended"), 1) << "session " << session;
          EXPECT_EQ(names.back(), "voice-typing-ended") << "session " << session;
        }
        EXPECT_FALSE(held_open(VOICE_TYPING_RECORDING));
      }
    }
  }
}

// The window's end ends every session, one still waiting for its model included, and returns only
// once they are done: nothing is said after it to a host that is going.
TEST_F(VoiceTyping, ClosingEndsEverySessionBeforeItReturns) {
  ScratchHome home;
  auto settings = voice_typing::dictation_settings();
  settings.model_gate = home.path() / "model-may-load";
  voice_typing::Dictation dictation;
  ASSERT_TRUE(dictation.start(host_, settings, 1));
  dictation.stop(voice_typing::EndReason::Stopped, 1);
  ASSERT_TRUE(dictation.start(host_, settings, 2));
  dictation.close(voice_typing::EndReason::WindowClosed);
  const auto events = host_.events();
  EXPECT_EQ(names_of_session(events, 1), std::vector<std::string>{"voice-typing-ended"});
  EXPECT_EQ(names_of_session(events, 2), std::vector<std::string>{"voice-typing-ended"});
  ASSERT_EQ(events.size(), 2u);
  // The two sessions end on their own threads, in either order.
  const auto second =
      std::ranges::find_if(events, [](const Event& e) { return e.payload.value("session", json()) == 2; });
  ASSERT_NE(second, events.end());
  EXPECT_EQ(second->payload["reason"], "window-closed");
  EXPECT_FALSE(dictation.listening());
  EXPECT_FALSE(held_open(VOICE_TYPING_RECORDING));
}

TEST_F(VoiceTyping, RefusesToStartWithoutAudioOrModel) {
  ScratchHome home;
  fs::create_directories(home.path() / "model");
  struct Case {
    const char* variable;
    std::string value;
    std::string error;
  } cases[] = {
      // A source that cannot open, as an absent microphone or a refusing audio server.
      {"TOVRIN_VOICE_TYPING_RECORDING", (home.path() / "absent.wav").string(),
       "No microphone was found. Connect one and try again."},
      {"TOVRIN_VOICE_TYPING_MODEL", (home.path() / "model").string(),
       "The speech model is not installed. Install the package pocketsphinx-en-us and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable);
    ScopedEnv env(c.variable, c.value);
    auto r = dispatch_.call("start_voice_typing");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
  }
  // Nothing listened, so nothing was said to the page, and stopping is harmless.
  EXPECT_TRUE(dispatch_.call("stop_voice_typing"));
  EXPECT_TRUE(host_.events().empty());
}

// The microphone path on a machine with no audio input: GStreamer is given only the plugins the
// pipeline itself needs, so autoaudiosrc finds no PipeWire, PulseAudio or ALSA source.
TEST(VoiceTypingMicrophone, NoInputMeansNoMicrophone) {
  ScratchHome home;
  const fs::path plugins = home.path() / "plugins";
  fs::create_directories(plugins);
  for (const char* name : {"libgstcoreelements.so", "libgstaudioconvert.so", "libgstaudioresample.so", "libgstapp.so",
                           "libgstautodetect.so", "libgstaudiotestsrc.so"}) {
    fs::create_symlink(fs::path(GST_PLUGINS_DIR) / name, plugins / name);
  }
  ScopedEnv system_path("GST_PLUGIN_SYSTEM_PATH_1_0", plugins.string());
  ScopedEnv path("GST_PLUGIN_PATH_1_0", plugins.string());
  ScopedEnv registry("GST_REGISTRY_1_0", (home.path() / "registry.bin").string());
  EventHost host;
  TestDispatch dispatch(host);
  auto r = dispatch.call("start_voice_typing");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "No microphone was found. Connect one and try again.");
  EXPECT_TRUE(host.events().empty());
}

}  // namespace
}  // namespace tovrin::test
