// Multicast events: subscribers are called in subscription order. Adding or removing a
// subscriber replaces the list as a whole, so a callback may unsubscribe (itself or others)
// while the event is being raised; the raise in progress finishes on the list it started with.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/scene/handle.h"

namespace engine {

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token Subscribe(Callback fn) {
    auto next = std::make_shared<List>(list_ ? *list_ : List{});
    const Token token = ++lastToken_;
    next->push_back({token, std::move(fn)});
    list_ = std::move(next);
    return token;
  }

  // A subscriber that belongs to a scene object or component: it is skipped once `owner` has
  // been destroyed, so a callback capturing the component never reaches freed memory.
  Token Subscribe(const Identity& owner, Callback fn) {
    const HandleId id = owner.Handle();
    return Subscribe([id, fn = std::move(fn)](Args... args) {
      if (Handles::Resolve(id)) fn(args...);
    });
  }

  void Unsubscribe(Token token) {
    if (!list_) return;
    auto next = std::make_shared<List>();
    for (const auto& s : *list_)
      if (s.token != token) next->push_back(s);
    list_ = std::move(next);
  }

  void Clear() { list_.reset(); }
  std::size_t Count() const { return list_ ? list_->size() : 0; }

  void Invoke(Args... args) const {
    const std::shared_ptr<const List> snapshot = list_;
    if (!snapshot) return;
    for (const auto& s : *snapshot) s.fn(args...);
  }

 private:
  struct Subscriber {
    Token token;
    Callback fn;
  };
  using List = std::vector<Subscriber>;
  std::shared_ptr<const List> list_;
  Token lastToken_ = 0;
};

}  // namespace engine
