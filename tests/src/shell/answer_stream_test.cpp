/*
 * Drives a stream that passes an answer from a command to a page while it is still being produced.
 * The command adds JSON elements and finishes with an order or a failure; the page asks for pieces
 * by index, and an ask that comes too early waits for its reply. Scripted steps from both sides
 * are compared with the replies recorded, in the order they were given. Further tests cover
 * delivery, dropping, the choice of route, joining a whole answer, parsing an order and the cap on
 * waiting asks.
 */
#include "shell/answer_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/answer_text.h"

namespace tovrin::shell {
namespace {

// The replies an ask received, in order.
struct Asked {
  std::vector<StreamReply> replies;
  // The callback captures this, so the Asked object must stay in place for as long as an ask may
  // still be answered.
  StreamAsk ask() {
    return [this](StreamReply reply) { replies.push_back(std::move(reply)); };
  }
};

// A string of a piece's size, as a JSON text: one piece by itself.
const std::string kBig = "\"" + std::string(kStreamPieceBytes, 'x') + "\"";

// Flattens the replies into one line, such as "200 [BIG];" or "200 end [2,0,1];". Each reply is
// copied, so shortening the huge strings leaves the recorded ones intact.
std::string described(const std::vector<StreamReply>& replies) {
  std::string text;
  for (auto reply : replies) {
    for (std::size_t at; (at = reply.body.find(kBig)) != std::string::npos;) reply.body.replace(at, kBig.size(), "BIG");
    text += std::to_string(reply.status) + (reply.end ? " end " : " ") + reply.body + ";";
  }
  return text;
}

// One step of a stream's life: the command's side or the page's.
struct Step {
  enum Kind { add, end, fail, ask, drop } kind;
  std::string text;                       // add: the element; fail: the failure
  std::vector<std::size_t> numbers = {};  // end: the order; ask: the index
};

// In the first case {"a":1} and the big string fill piece 0, and "[2]" stays in the unfinished
// piece 1. The ask for 1 therefore waits until the end closes that piece. Asks 2 and 3 lie past
// the last piece and both get the order, whose numbers refer to the elements in the order they
// were added.
TEST(AnswerStream, HandsEachPieceOverOnceAndThenTheEndOrTheFailure) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    // Every reply, in the order the asks were answered.
    std::string replies;
  } cases[] = {
      {"a piece is cut once it holds a megabyte, the rest at the end",
       {{Step::add, "{\"a\":1}"},
        {Step::add, kBig},
        {Step::add, "[2]"},
        {Step::ask, "", {0}},
        {Step::ask, "", {1}},
        {Step::end, "", {2, 0, 1}},
        {Step::ask, "", {2}},
        {Step::ask, "", {3}}},
       "200 [{\"a\":1},BIG];200 [[2]];200 end [2,0,1];200 end [2,0,1];"},
      {"asks wait for their piece and for the end",
       {{Step::ask, "", {1}}, {Step::ask, "", {0}}, {Step::add, kBig}, {Step::add, "\"x\""}, {Step::end, "", {0, 1}}},
       "200 [BIG];200 [\"x\"];"},
      {"a piece is handed over once",
       {{Step::add, kBig}, {Step::ask, "", {0}}, {Step::ask, "", {0}}},
       "200 [BIG];410 The answer is no longer held. Try again.;"},
      {"a failure after some pieces fails the asks past them",
       {{Step::add, kBig},
        {Step::add, "1"},
        {Step::ask, "", {0}},
        {Step::ask, "", {1}},
        {Step::fail, "Failed to convert OneNote file: x"}},
       "200 [BIG];400 Failed to convert OneNote file: x;"},
      {"an order that leaves an element out is a failure, not a shorter answer",
       {{Step::add, "1"}, {Step::add, "2"}, {Step::end, "", {1}}, {Step::ask, "", {0}}},
       "400 The answer was not complete.;"},
      {"an order that names an element twice is a failure too",
       {{Step::add, "1"}, {Step::add, "2"}, {Step::end, "", {1, 1}}, {Step::ask, "", {0}}},
       "400 The answer was not complete.;"},
      {"a page that goes has its waiting asks refused",
       {{Step::add, kBig}, {Step::ask, "", {1}}, {Step::drop, ""}, {Step::ask, "", {0}}},
       "410 The answer is no longer held. Try again.;410 The answer is no longer held. Try again.;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerStream stream;
    Asked asked;
    for (const auto& step : c.steps) {
      switch (step.kind) {
        // No script adds after a drop, so adding has to succeed here; the refusal after a drop has
        // its own test.
        case Step::add: EXPECT_TRUE(stream.add(step.text)); break;
        case Step::end: stream.end(step.numbers); break;
        case Step::fail: stream.fail(step.text); break;
        case Step::ask: stream.ask(step.numbers[0], asked.ask()); break;
        case Step::drop: stream.drop(); break;
      }
    }
    EXPECT_EQ(described(asked.replies), c.replies);
  }
}

TEST(AnswerStream, IsDeliveredOnlyOnceTheEndAndEveryPieceAreHandedOver) {
  AnswerStream stream;
  Asked asked;
  // The big string fills piece 0 by itself; "2" becomes piece 1 when the end comes.
  stream.add(kBig);
  stream.add("2");
  stream.ask(0, asked.ask());
  stream.end({0, 1});
  EXPECT_FALSE(stream.delivered());  // piece 1 is still held
  // Index 2 is past the last piece, so this ask gets the end. The stream is still not delivered,
  // because piece 1 has not been collected.
  stream.ask(2, asked.ask());
  EXPECT_FALSE(stream.delivered());
  stream.ask(1, asked.ask());
  EXPECT_TRUE(stream.delivered());
  EXPECT_EQ(stream.waiting_bytes(), 0u);
  EXPECT_EQ(stream.given().elements, 2u);
  // Counts the bytes of the elements alone, without the brackets and commas that the pieces add.
  EXPECT_EQ(stream.given().bytes, kBig.size() + 1);
}

TEST(AnswerStream, AddingStopsOnceThePageHasGone) {
  AnswerStream stream;
  EXPECT_TRUE(stream.add("[1]"));
  stream.drop();
  // The false result tells the producer to stop; the element is not kept, as the zero waiting
  // bytes show.
  EXPECT_FALSE(stream.add("[2]"));
  EXPECT_EQ(stream.waiting_bytes(), 0u);
}

// The first call wins whichever route it names. Later calls return false even when they repeat
// that route, so two competing sides cannot both believe they settled it.
TEST(AnswerStream, TheRouteIsSettledOnce) {
  for (auto first : {AnswerStream::Route::whole, AnswerStream::Route::streamed}) {
    AnswerStream stream;
    EXPECT_TRUE(stream.settle(first));
    EXPECT_FALSE(stream.settle(AnswerStream::Route::whole));
    EXPECT_FALSE(stream.settle(AnswerStream::Route::streamed));
  }
}

// An order must name every element exactly once. {0, 1, 1} and {0, 1, 3} have the right length for
// three elements, so checking the length alone would let a duplicate or an index out of range
// through.
TEST(AnswerStream, AWholeAnswerJoinsTheElementsInTheirOrder) {
  const std::vector<std::string> three = {"{\"a\":[]}", "1", "\"c\""};
  const struct {
    std::vector<std::string> elements;
    std::vector<std::size_t> order;
    std::optional<std::string> whole;
  } cases[] = {
      {three, {2, 0, 1}, "[\"c\",{\"a\":[]},1]"},
      {three, {0, 1}, std::nullopt},
      {three, {0, 1, 1}, std::nullopt},
      {three, {0, 1, 3}, std::nullopt},
      // One element keeps its own text, brackets added, whether or not it has room for them.
      {{answer_text(json::array({"x", json::object({{"y", std::string(5000, 'z')}})}))},
       {0},
       "[[\"x\",{\"y\":\"" + std::string(5000, 'z') + "\"}]]"},
      {{"7"}, {0}, "[7]"},
      {{"7"}, {1}, std::nullopt},
      {{}, {}, "[]"},
  };
  for (const auto& c : cases) {
    AnswerStream stream;
    for (const auto& element : c.elements) stream.add(element);
    EXPECT_EQ(stream.take_whole(c.order), c.whole);
    if (c.whole) {
      EXPECT_EQ(stream.waiting_bytes(), 0u);
    }
  }
}

TEST(AnswerStream, OnlyAnArrayOfUnsignedNumbersIsAnOrder) {
  // C++ int values are stored by the JSON library as signed numbers, so these are expected to be
  // accepted for not being negative, not for their stored type. An empty array is a valid order of
  // no elements.
  EXPECT_EQ(answer_order(json::array({2, 0, 1})), (std::vector<std::size_t>{2, 0, 1}));
  EXPECT_EQ(answer_order(json::array()), std::vector<std::size_t>{});
  for (const auto& other : {json::array({-1}), json::array({"0"}), json::array({1.5}), json::object(), json("x")}) {
    EXPECT_EQ(answer_order(other), std::nullopt) << other.dump();
  }
}

TEST(AnswerStream, WaitingAsksAreCapped) {
  AnswerStream stream;
  Asked asked;
  for (std::size_t i = 0; i < kMaxWaitingAsks; ++i) stream.ask(i, asked.ask());
  EXPECT_TRUE(asked.replies.empty());
  // One ask beyond the cap is refused at once with 400, while those already waiting stay. Ending
  // the empty stream then answers all of them, which gives kMaxWaitingAsks replies on top of the
  // refusal.
  stream.ask(kMaxWaitingAsks, asked.ask());
  ASSERT_EQ(asked.replies.size(), 1u);
  EXPECT_EQ(asked.replies[0].status, 400);
  stream.end({});
  EXPECT_EQ(asked.replies.size(), 1u + kMaxWaitingAsks);
}

}  // namespace
}  // namespace tovrin::shell
