/*
 * Collects an array answer element by element and hands it over whole, or in pieces while it still
 * grows. add stores texts and marks where a piece ends; ask replies from a finished piece or parks
 * the request; serve, which end, fail and drop also run, tries the parked ones again. add wakes
 * nobody, so serve has to be called after it for a new piece to reach an ask already waiting. One
 * mutex guards a stream's state, and replies run outside it. AnswerStreams finds streams by token
 * and has no lock.
 */
#include "shell/answer_stream.h"

#include <glib.h>

namespace tovrin::shell {

namespace {

// Whether `order` names each of `count` elements once.
bool one_of_each(const std::vector<std::size_t>& order, std::size_t count) {
  // With the count equal, no index out of range and none repeated, no element can be missing: for
  // 3 elements {2, 0, 1} passes, {0, 0, 1} does not.
  if (order.size() != count) return false;
  std::vector<bool> seen(count, false);
  for (std::size_t index : order) {
    if (index >= count || seen[index]) return false;
    seen[index] = true;
  }
  return true;
}

const StreamReply kGone{410, "The answer is no longer held. Try again.", false};

}  // namespace

std::optional<std::vector<std::size_t>> answer_order(const json& answer) {
  if (!answer.is_array()) return std::nullopt;
  std::vector<std::size_t> order;
  order.reserve(answer.size());
  for (const auto& index : answer) {
    // The JSON library may hold a non-negative number as signed, so both kinds are taken; a -1 or
    // 1.5 anywhere voids the whole order.
    if (!index.is_number_unsigned() && !(index.is_number_integer() && index.get<std::int64_t>() >= 0))
      return std::nullopt;
    order.push_back(index.get<std::size_t>());
  }
  return order;
}

bool AnswerStream::add(std::string text) {
  std::lock_guard lock(mutex_);
  if (dropped_) return false;
  waiting_bytes_ += text.size();
  given_bytes_ += text.size();
  piece_bytes_ += text.size();
  elements_.emplace_back(std::move(text));
  // The cut falls after the element that reaches the limit, so none is split: texts of 600 KB, 600
  // KB and 100 KB end a piece at 2 and leave the third for the next.
  if (piece_bytes_ >= kStreamPieceBytes) {
    piece_ends_.push_back(elements_.size());
    piece_bytes_ = 0;
  }
  return true;
}

bool AnswerStream::settle(Route route) {
  std::lock_guard lock(mutex_);
  // Test and change share one lock, so two threads arriving together cannot both win the route.
  if (route_ != Route::undecided) return false;
  route_ = route;
  return true;
}

// Every element must still be held, as the texts are read without a check: this is not to follow
// pieces already handed over.
std::optional<std::string> AnswerStream::take_whole(const std::vector<std::size_t>& order) {
  std::lock_guard lock(mutex_);
  if (!one_of_each(order, elements_.size())) return std::nullopt;
  // One element, the usual answer (one file's sections): bracketed in its own buffer, where
  // answer_text leaves room to spare, rather than copied into a new one.
  if (order.size() == 1) {
    std::string whole = std::move(*elements_[0]);
    // A moved-from string still counts as present; the reset is what marks the element as taken.
    elements_[0].reset();
    whole.insert(whole.begin(), '[');
    whole += ']';
    waiting_bytes_ = 0;
    return whole;
  }
  std::string whole;
  whole.reserve(waiting_bytes_ + elements_.size() + 2);
  whole += '[';
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i) whole += ',';
    whole += *elements_[order[i]];
    elements_[order[i]].reset();
  }
  whole += ']';
  waiting_bytes_ = 0;
  return whole;
}

std::size_t AnswerStream::waiting_bytes() const {
  std::lock_guard lock(mutex_);
  return waiting_bytes_;
}

AnswerStream::Given AnswerStream::given() const {
  std::lock_guard lock(mutex_);
  return {elements_.size(), given_bytes_};
}

void AnswerStream::end(const std::vector<std::size_t>& order) {
  {
    std::lock_guard lock(mutex_);
    // On a bad order the leftover elements are not cut into a piece, so asks past the finished
    // pieces get the failure.
    if (!one_of_each(order, elements_.size())) {
      outcome_ = StreamReply{400, std::string(kIncompleteAnswer), false};
    } else {
      outcome_ = StreamReply{200, json(order).dump(), true};
      // Closes the last, smaller piece: ends {2} with 3 elements become {2, 3}. Elements are
      // compared as well as bytes, since empty texts add no bytes. An answer without elements gets
      // no piece, so index 0 is told the order.
      if (piece_bytes_ > 0 || (piece_ends_.empty() ? 0 : piece_ends_.back()) < elements_.size())
        piece_ends_.push_back(elements_.size());
      piece_bytes_ = 0;
    }
  }
  // serve takes the same mutex, which is not recursive, so the block above must have released it.
  serve();
}

void AnswerStream::fail(std::string text) {
  {
    std::lock_guard lock(mutex_);
    outcome_ = StreamReply{400, std::move(text), false};
  }
  serve();
}

std::optional<StreamReply> AnswerStream::reply_for(std::size_t index) {
  if (dropped_) return kGone;
  if (index < piece_ends_.size()) {
    // Ends {2, 5} make piece 0 of elements 0 and 1, and piece 1 of elements 2 to 4.
    const std::size_t begin = index == 0 ? 0 : piece_ends_[index - 1], end = piece_ends_[index];
    if (!elements_[begin]) return kGone;  // each piece is handed over once
    StreamReply reply{200, "[", false};
    std::size_t size = end - begin + 1;
    for (std::size_t i = begin; i < end; ++i) size += elements_[i]->size();
    reply.body.reserve(size);
    for (std::size_t i = begin; i < end; ++i) {
      if (i > begin) reply.body += ',';
      reply.body += *elements_[i];
      waiting_bytes_ -= elements_[i]->size();
      elements_[i].reset();
    }
    reply.body += ']';
    return reply;
  }
  if (!outcome_) return std::nullopt;
  told_end_ = true;
  return *outcome_;
}

void AnswerStream::ask(std::size_t index, StreamAsk reply) {
  std::optional<StreamReply> now;
  {
    std::lock_guard lock(mutex_);
    // Waiting asks are keyed by index, so a second ask for the same one is refused and the first
    // keeps its place.
    if (asks_.contains(index)) {
      now = kGone;
    } else if (asks_.size() >= kMaxWaitingAsks && index >= piece_ends_.size()) {
      // Reached only for an index past the finished pieces: a piece that is ready goes out even
      // when 16 asks wait.
      now = StreamReply{400, "Too many parts of the answer were asked for at once.", false};
    } else {
      now = reply_for(index);
    }
    if (!now) {
      // Parked under the same lock as the lookup, so a serve after the next change cannot miss it.
      asks_.emplace(index, std::move(reply));
      return;
    }
  }
  reply(std::move(*now));
}

void AnswerStream::serve() {
  std::vector<std::pair<StreamAsk, StreamReply>> ready;
  {
    std::lock_guard lock(mutex_);
    for (auto it = asks_.begin(); it != asks_.end();) {
      auto now = reply_for(it->first);
      if (!now) {
        ++it;
        continue;
      }
      ready.emplace_back(std::move(it->second), std::move(*now));
      it = asks_.erase(it);
    }
  }
  // Outside the lock: an answer may start the next ask.
  for (auto& [ask, reply] : ready) ask(std::move(reply));
}

void AnswerStream::drop() {
  {
    std::lock_guard lock(mutex_);
    // reply_for looks at this flag first, so the serve below empties the whole waiting list with
    // 410.
    dropped_ = true;
    for (auto& element : elements_) element.reset();
    waiting_bytes_ = 0;
  }
  serve();
}

bool AnswerStream::delivered() const {
  std::lock_guard lock(mutex_);
  if (!told_end_ || !asks_.empty()) return false;
  for (const auto& element : elements_) {
    if (element) return false;
  }
  return true;
}

std::string AnswerStreams::add(std::shared_ptr<AnswerStream> stream, const void* owner) {
  // Unguessable, though only the app's own page reaches the channel.
  gchar* made = g_uuid_string_random();
  std::string token(made);
  g_free(made);
  streams_.emplace(token, Held{std::move(stream), owner});
  return token;
}

std::shared_ptr<AnswerStream> AnswerStreams::find(std::string_view token) const {
  const auto found = streams_.find(token);
  return found == streams_.end() ? nullptr : found->second.stream;
}

void AnswerStreams::forget(std::string_view token) {
  if (const auto found = streams_.find(token); found != streams_.end()) streams_.erase(found);
}

void AnswerStreams::drop_owner(const void* owner) {
  for (auto it = streams_.begin(); it != streams_.end();) {
    if (it->second.owner != owner) {
      ++it;
      continue;
    }
    // Dropping comes before erasing because the command's thread may share the stream: its next
    // add then returns false. Waiting replies run here, so they must not erase this entry.
    it->second.stream->drop();
    it = streams_.erase(it);
  }
}

}  // namespace tovrin::shell
