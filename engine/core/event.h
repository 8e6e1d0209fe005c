#pragma once
// engine::Event<Args...>: a multicast event, the engine's delegate.
//
// - Listeners run in the order they were added.
// - Each Add returns a ListenerId; Remove(id) takes that listener away.
//   A member-function listener can also be removed by identity, (object, method),
//   the way screens drop the hide callbacks they combined earlier.
// - Removing a listener that is not there does nothing.
// - A raise works on the list as it stood when the raise began: listeners added
//   during a raise are first called by the next raise, and listeners removed
//   during a raise are still called by the raise in progress. The list is
//   copied on write, so a raise itself allocates nothing.
//
// engine::Callback<Args...> (below) is the value form: a callback that can be
// stored in a field, combined with + and taken apart with - by identity.

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t;

// Who a listener is, for removal by identity: a member function is the object
// and the method's bytes; a callback made from a plain function gets a unique
// token, which its copies share. A default identity matches nothing.
struct ListenerIdentity {
  const void* object = nullptr;
  unsigned char method[2 * sizeof(void*)]{};
  bool valid = false;

  template <class T, class M>
  static ListenerIdentity Of(T* object, M method) {
    static_assert(sizeof(M) <= sizeof(ListenerIdentity::method));
    ListenerIdentity id;
    id.object = object;
    std::memcpy(id.method, &method, sizeof(M));
    id.valid = true;
    return id;
  }
  static ListenerIdentity Token() {
    static std::atomic<std::uint64_t> last{0};  // unique across every loop's thread
    ListenerIdentity id;
    const std::uint64_t token = ++last;
    std::memcpy(id.method, &token, sizeof(token));
    id.valid = true;
    return id;
  }
  bool operator==(const ListenerIdentity& o) const {
    return valid && o.valid && object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
  }
};

template <class... Args>
class Event {
 public:
  using Function = std::function<void(Args...)>;

  ListenerId Add(Function fn) { return Insert(std::move(fn), ListenerIdentity{}); }

  template <class T>
  ListenerId Add(T* object, void (T::*method)(Args...)) {
    return Insert([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); },
                  ListenerIdentity::Of(object, method));
  }

  void Remove(ListenerId id) {
    EraseFirst([id](const Listener& l) { return l.id == id; });
  }

  // Removes the most recently added listener with this identity, as removing a
  // delegate from a combined one does.
  template <class T>
  void Remove(T* object, void (T::*method)(Args...)) {
    const ListenerIdentity who = ListenerIdentity::Of(object, method);
    EraseLast([&who](const Listener& l) { return l.who == who; });
  }

  void Clear() { listeners_.reset(); }
  bool Empty() const { return !listeners_ || listeners_->empty(); }
  std::size_t Count() const { return listeners_ ? listeners_->size() : 0; }

  void Raise(Args... args) const {
    const std::shared_ptr<const List> snapshot = listeners_;
    if (!snapshot) return;
    for (const Listener& l : *snapshot) l.fn(args...);
  }
  void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

 private:
  struct Listener {
    ListenerId id;
    ListenerIdentity who;
    Function fn;
  };
  using List = std::vector<Listener>;

  ListenerId Insert(Function fn, ListenerIdentity who) {
    auto next = listeners_ ? std::make_shared<List>(*listeners_) : std::make_shared<List>();
    const ListenerId id = ++lastId_;
    next->push_back({id, who, std::move(fn)});
    listeners_ = std::move(next);
    return id;
  }
  template <class Pred>
  void EraseFirst(Pred pred) {
    if (!listeners_) return;
    for (std::size_t i = 0; i < listeners_->size(); ++i) {
      if (pred((*listeners_)[i])) return EraseAt(i);
    }
  }
  template <class Pred>
  void EraseLast(Pred pred) {
    if (!listeners_) return;
    for (std::size_t i = listeners_->size(); i-- > 0;) {
      if (pred((*listeners_)[i])) return EraseAt(i);
    }
  }
  void EraseAt(std::size_t index) {
    auto next = std::make_shared<List>(*listeners_);
    next->erase(next->begin() + static_cast<std::ptrdiff_t>(index));
    listeners_ = std::move(next);
  }

  std::shared_ptr<const List> listeners_;
  ListenerId lastId_ = 0;
};

// engine::Callback<Args...>: a combinable callback value, the kind a screen
// keeps in a field ("what runs when I am next hidden").
//
// - A callback holds an ordered invocation list; `a + b` runs a's entries,
//   then b's. An empty callback tests false and invoking it does nothing.
// - `a - b` removes the last occurrence of b's whole invocation list from a,
//   entry by entry by identity; when b is not found, a is unchanged. Entries
//   made with Of(object, method) match any other entry for that pair; entries
//   made from a plain function match their own copies only.
// - Callbacks are values: copies share their entries, and changing the field
//   that holds a callback while it runs does not disturb the running one.
template <class... Args>
class Callback {
 public:
  using Function = std::function<void(Args...)>;

  Callback() = default;
  Callback(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<void, F&, Args...> &&
                                              !std::is_same_v<std::decay_t<F>, Callback> &&
                                              !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
  Callback(F fn) {  // NOLINT(google-explicit-constructor)
    entries_ = std::make_shared<List>(List{{ListenerIdentity::Token(), Function(std::move(fn))}});
  }
  template <class T>
  static Callback Of(T* object, void (T::*method)(Args...)) {
    Callback c;
    c.entries_ = std::make_shared<List>(
        List{{ListenerIdentity::Of(object, method),
              [object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); }}});
    return c;
  }

  explicit operator bool() const { return Count() != 0; }
  std::size_t Count() const { return entries_ ? entries_->size() : 0; }

  void Invoke(Args... args) const {
    const std::shared_ptr<const List> snapshot = entries_;
    if (!snapshot) return;
    for (const Entry& e : *snapshot) e.fn(args...);
  }
  void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

  Callback& operator+=(const Callback& other) {
    if (!other) return *this;
    if (!*this) return *this = other;
    auto next = std::make_shared<List>(*entries_);
    next->insert(next->end(), other.entries_->begin(), other.entries_->end());
    entries_ = std::move(next);
    return *this;
  }
  Callback& operator-=(const Callback& other) {
    const std::size_t n = other.Count(), count = Count();
    if (n == 0 || n > count) return *this;
    for (std::size_t start = count - n + 1; start-- > 0;) {
      bool match = true;
      for (std::size_t i = 0; i < n && match; ++i) match = (*entries_)[start + i].who == (*other.entries_)[i].who;
      if (!match) continue;
      auto next = std::make_shared<List>(*entries_);
      next->erase(next->begin() + static_cast<std::ptrdiff_t>(start),
                  next->begin() + static_cast<std::ptrdiff_t>(start + n));
      entries_ = next->empty() ? nullptr : std::shared_ptr<const List>(std::move(next));
      return *this;
    }
    return *this;
  }
  friend Callback operator+(Callback a, const Callback& b) { return a += b; }
  friend Callback operator-(Callback a, const Callback& b) { return a -= b; }

  // Same invocation list, entry by entry.
  bool operator==(const Callback& o) const {
    if (Count() != o.Count()) return false;
    for (std::size_t i = 0; i < Count(); ++i) {
      if (!((*entries_)[i].who == (*o.entries_)[i].who)) return false;
    }
    return true;
  }

 private:
  struct Entry {
    ListenerIdentity who;
    Function fn;
  };
  using List = std::vector<Entry>;
  std::shared_ptr<const List> entries_;
};

using Action = Callback<>;

}  // namespace engine
