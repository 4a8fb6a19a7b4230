#pragma once
// An array answer handed over while its command still runs (core/command.h: AnswerElement), so
// converting and handing over overlap. The command's thread adds each element's JSON text; the
// elements are handed over in pieces of a megabyte or more, each a JSON array of elements that
// follow each other. Once more than a whole answer's worth waits, the call is answered with the
// header "X-Tovrin-Answer-Stream: <token>" and no body, and the page asks for the pieces one by one
// at "ipc://localhost/.answer/<token>/<index>" (page_bridge.js). An ask for a piece not yet done
// waits for it. Once the command has ended, an ask past the last piece is answered with the
// elements' order (a JSON array of their indexes, header "X-Tovrin-Answer-End"), or with the
// command's failure (status 400): a stream never ends as an empty success. A command that ends
// before that much waits is answered whole, as any other.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tovrin::shell {

inline constexpr const char* kAnswerStreamHeader = "X-Tovrin-Answer-Stream";
inline constexpr const char* kAnswerEndHeader = "X-Tovrin-Answer-End";
// Asks one stream may have waiting at once; the page keeps a few.
inline constexpr std::size_t kMaxWaitingAsks = 16;
// A piece is cut once its elements hold this much: a piece is one round trip between the
// processes, and each holds a whole number of elements.
inline constexpr std::size_t kStreamPieceBytes = std::size_t{1} << 20;

// The answer when a command's order does not name each element it gave once.
inline constexpr std::string_view kIncompleteAnswer = "The answer was not complete.";

// A command's answer read as the order of the elements it gave: unsigned numbers, else nothing.
std::optional<std::vector<std::size_t>> answer_order(const json& answer);

// What an ask is answered with: a piece (200), the order (200, `end`), or a failure.
struct StreamReply {
  int status = 200;
  std::string body;
  bool end = false;
};
using StreamAsk = std::function<void(StreamReply)>;

class AnswerStream {
 public:
  enum class Route { undecided, whole, streamed };

  // The command's thread. Keeps an element's text; false once the page has gone.
  bool add(std::string text);
  // The answer's route is settled once, by whichever comes first: the command's end (whole) or
  // enough waiting (streamed). True for the one that settles it.
  bool settle(Route route);
  // The whole answer, "[" the elements in `order` "]", taking them; nothing when `order` is not
  // one of each element.
  std::optional<std::string> take_whole(const std::vector<std::size_t>& order);
  // The bytes of the elements not yet taken.
  std::size_t waiting_bytes() const;
  struct Given {
    std::size_t elements = 0, bytes = 0;
  };
  Given given() const;

  // The UI thread. The command's end: the order of the elements, or its failure.
  void end(const std::vector<std::size_t>& order);
  void fail(std::string text);
  // An ask for piece `index` (or the end): answered now, or once it can be.
  void ask(std::size_t index, StreamAsk reply);
  // Answers the waiting asks that can now be answered.
  void serve();
  // The page has gone: waiting asks are answered 410, and adding stops.
  void drop();
  // Whether everything has been handed over: the end or failure, and every piece.
  bool delivered() const;

 private:
  // Answers `index` under the lock, when it can be.
  std::optional<StreamReply> reply_for(std::size_t index);

  mutable std::mutex mutex_;
  // Reset once handed over.
  std::vector<std::optional<std::string>> elements_;
  // Where each piece ends, in elements; the last piece ends where the elements do once the
  // command has ended.
  std::vector<std::size_t> piece_ends_;
  std::size_t piece_bytes_ = 0;
  std::size_t waiting_bytes_ = 0;
  std::size_t given_bytes_ = 0;
  Route route_ = Route::undecided;
  bool dropped_ = false;
  bool told_end_ = false;
  // The reply past the last element: unset while the command runs, then the order or the failure.
  std::optional<StreamReply> outcome_;
  std::map<std::size_t, StreamAsk> asks_;
};

// The streams the page may ask, by token. UI thread only.
class AnswerStreams {
 public:
  std::string add(std::shared_ptr<AnswerStream> stream, const void* owner);
  std::shared_ptr<AnswerStream> find(std::string_view token) const;
  void forget(std::string_view token);
  // Drops the streams of the page `owner`, which has gone.
  void drop_owner(const void* owner);
  std::size_t held() const { return streams_.size(); }

 private:
  struct Held {
    std::shared_ptr<AnswerStream> stream;
    const void* owner;
  };
  std::map<std::string, Held, std::less<>> streams_;
};

}  // namespace tovrin::shell
