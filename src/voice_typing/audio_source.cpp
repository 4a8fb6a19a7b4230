/*
 * Runs a GStreamer pipeline from the default input or a WAV file to an appsink and hands the
 * converted samples to the caller's handlers. open_audio initialises the library once, then builds
 * and starts a GstAudio; from then on GStreamer's own threads call on_sample, on_eos and
 * on_message with a raw pointer to it. Those callbacks, open and close share the flags under
 * mutex_. Destroying the object closes the pipeline, and that is also how a failed open cleans up.
 */
#include "voice_typing/audio_source.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstring>
#include <mutex>
#include <string_view>

#include "core/log.h"
#include "voice_typing/recognizer.h"

namespace tovrin::voice_typing {

namespace {

std::expected<void, std::string> init_gstreamer() {
  // The outcome of the single attempt is kept for the life of the process: after a failure each
  // later call returns the same message without trying again. call_once also makes the write to
  // failure visible to other threads before they read it.
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      failure = error ? error->message : "unknown reason";
      g_clear_error(&error);
    }
  });
  if (!failure.empty()) return std::unexpected("Voice typing could not start: " + failure);
  return {};
}

// With no input to be found, autoaudiosrc quietly plays a silent test tone in its place.
bool plays_test_tone(GstElement* autosrc) {
  bool tone = false;
  GstIterator* children = gst_bin_iterate_elements(GST_BIN(autosrc));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)));
    if (factory && std::string_view(GST_OBJECT_NAME(factory)) == "audiotestsrc") tone = true;
    // Drops the reference the iterator put in item, so the value can take the next child.
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(children);
  return tone;
}

class GstAudio final : public AudioSource {
 public:
  explicit GstAudio(AudioHandlers handlers) : handlers_(std::move(handlers)) {}
  ~GstAudio() override { close(); }
  GstAudio(const GstAudio&) = delete;
  GstAudio& operator=(const GstAudio&) = delete;

  std::expected<void, std::string> open(const std::optional<std::filesystem::path>& recording) {
    // Stored in the member before anything can fail, so each early return below leaves the release
    // to close().
    pipeline_ = gst_pipeline_new("voice-typing");
    GstElement* source = nullptr;
    GstElement* parse = nullptr;
    if (recording) {
      source = gst_element_factory_make("filesrc", nullptr);
      parse = gst_element_factory_make("wavparse", nullptr);
      if (source) g_object_set(source, "location", recording->c_str(), nullptr);
    } else {
      source = gst_element_factory_make("autoaudiosrc", nullptr);
    }
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!source || (recording && !parse) || !convert || !resample || !sink) {
      // None of these belongs to the pipeline yet, so releasing the pipeline would not free them.
      for (GstElement* e : {source, parse, convert, resample, sink}) {
        if (e) gst_object_unref(e);
      }
      return std::unexpected(
          std::string("Voice typing needs GStreamer's audio plugins. Install the packages gstreamer1.0-plugins-base "
                      "and gstreamer1.0-plugins-good and try again."));
    }
    // Setting these caps on the sink makes audioconvert and audioresample deliver this one format
    // whatever the source produces. on_sample depends on it when it copies the bytes straight into
    // 16-bit integers.
    GstCaps* caps =
        gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, kSampleRate,
                            "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
    // A recording plays at the pace it was spoken, as a microphone would deliver it.
    g_object_set(sink, "caps", caps, "sync", recording ? TRUE : FALSE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &GstAudio::on_sample;
    callbacks.eos = &GstAudio::on_eos;
    // Set before the pipeline plays, since samples can arrive on a streaming thread as soon as it
    // does. GStreamer keeps only the raw this pointer, so the object must stay at its address
    // until close() has stopped the pipeline.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);

    // The pipeline owns the elements from here on; source stays usable below as a borrowed
    // pointer.
    gst_bin_add_many(GST_BIN(pipeline_), source, convert, resample, sink, nullptr);
    bool linked;
    if (parse) {
      gst_bin_add(GST_BIN(pipeline_), parse);
      linked = gst_element_link_many(source, parse, convert, resample, sink, nullptr);
    } else {
      linked = gst_element_link_many(source, convert, resample, sink, nullptr);
    }
    if (!linked) return std::unexpected(std::string("Voice typing could not start: the audio steps do not connect."));

    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, &GstAudio::on_message, this, nullptr);
    gst_object_unref(bus);

    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      // on_message may be writing first_error_ on another thread. It has stored the reason there
      // without calling the failed handler, because started_ is still false.
      std::lock_guard lock(mutex_);
      log_diagnostic("voice typing: the audio source did not start: " +
                     (first_error_.empty() ? std::string("no reason given") : first_error_));
      return std::unexpected(std::string(kNoMicrophone));
    }
    // autoaudiosrc chooses its real child while it changes state, so this question can be asked
    // only after the pipeline was set to play.
    if (!recording && plays_test_tone(source)) {
      log_diagnostic("voice typing: no audio input was found (no PipeWire, PulseAudio or ALSA source)");
      return std::unexpected(std::string(kNoMicrophone));
    }
    std::lock_guard lock(mutex_);
    // on_message calls the failed handler only once this is set, so a failed open answers through
    // its return value alone. Samples are not held back by it and may reach their handler before
    // open returns.
    started_ = true;
    return {};
  }

 private:
  // Taking the lock waits for a handler that is running, and closed_ stops later ones. The lock
  // must be released before the change to NULL, which waits for the streaming threads: one of them
  // blocked on mutex_ would deadlock. For the same reason a handler, which runs with mutex_ held,
  // must not destroy its source.
  void close() {
    if (!pipeline_) return;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
  }

  static GstFlowReturn on_sample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<GstAudio*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    // No sample means the stream has ended or the sink is stopping.
    if (!sample) return GST_FLOW_EOS;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      // Sized in whole samples: 640 bytes become 320 samples, 20 ms at 16 kHz. The copy lets the
      // buffer be unmapped before the handler runs, and keeps the work done under the lock short.
      std::vector<std::int16_t> samples(map.size / sizeof(std::int16_t));
      std::memcpy(samples.data(), map.data, samples.size() * sizeof(std::int16_t));
      gst_buffer_unmap(buffer, &map);
      std::lock_guard lock(self->mutex_);
      if (!self->closed_) self->handlers_.samples(std::move(samples));
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  static void on_eos(GstAppSink*, gpointer data) {
    auto* self = static_cast<GstAudio*>(data);
    std::lock_guard lock(self->mutex_);
    if (!self->closed_) self->handlers_.ended();
  }

  // Runs on whichever thread posted the message: no main loop is needed to hear of a failure.
  static GstBusSyncReply on_message(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<GstAudio*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(message, &error, &debug);
      std::string detail = error ? error->message : "unknown error";
      if (debug) detail += std::string(" (") + debug + ")";
      g_clear_error(&error);
      g_free(debug);
      std::lock_guard lock(self->mutex_);
      // The first error is kept, as later ones are often only its consequences; failed_ limits the
      // handler to one call.
      if (self->first_error_.empty()) self->first_error_ = detail;
      if (self->started_ && !self->closed_ && !self->failed_) {
        self->failed_ = true;
        self->handlers_.failed(detail);
      }
    }
    // A sync handler that answers GST_BUS_DROP must release the message itself. Dropping them all
    // keeps messages from piling up on a bus that nothing reads.
    gst_message_unref(message);
    return GST_BUS_DROP;
  }

  AudioHandlers handlers_;
  GstElement* pipeline_ = nullptr;
  // Guards the flags and every handler call, so none runs once close() has begun.
  std::mutex mutex_;
  bool started_ = false;
  bool closed_ = false;
  bool failed_ = false;
  std::string first_error_;
};

}  // namespace

std::expected<std::unique_ptr<AudioSource>, std::string> open_audio(
    const std::optional<std::filesystem::path>& recording, AudioHandlers handlers) {
  if (auto ready = init_gstreamer(); !ready) return std::unexpected(ready.error());
  auto source = std::make_unique<GstAudio>(std::move(handlers));
  if (auto opened = source->open(recording); !opened) return std::unexpected(opened.error());
  return source;
}

}  // namespace tovrin::voice_typing
