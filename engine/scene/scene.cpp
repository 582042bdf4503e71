#include "engine/scene/scene.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <limits>
#include <unordered_map>

#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace engine {

Scene::Scene(std::string name) : name_(std::move(name)) {}

Scene::~Scene() {
  Discard();
  std::vector<std::unique_ptr<Object>>().swap(objects_);
}

void Scene::Discard() {
  if (discarding_) return;
  discarding_ = true;
  // Destruction callbacks may make new objects; give those their callbacks too, within reason.
  for (int pass = 0; pass < 8 && (!roots_.empty() || !pendingObjects_.empty() || !pendingComponents_.empty());
       ++pass) {
    if (pass == 0) DestroyEveryRoot();
    else for (Object* root : std::vector<Object*>(roots_)) Destroy(*root);
    RunDestruction();
  }
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  // Nothing reads the lists from here on: they go now, the objects themselves in FreeSome.
  for (auto& list : hooks_) std::vector<Component*>().swap(list);
  std::vector<TypeList>().swap(types_);
  typeIndex_.clear();
  std::vector<std::vector<Object*>>().swap(byTag_);
  std::vector<Object*>().swap(roots_);
  recentMoves_.clear();
}

// Destroy on every root, as the discard's first pass: every object in the scene is under one,
// so each is marked as going, and no component takes part any more. That is the bit every type
// list's byte per member loses, cleared in the lists themselves: a component is first read when
// its callbacks run.
void Scene::DestroyEveryRoot() {
  for (Object* root : roots_)
    if (!root->destroying_) pendingObjects_.emplace_back(root);
  constexpr std::size_t kAhead = 8;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    if (i + kAhead < objects_.size() && objects_[i + kAhead]) Prefetch(objects_[i + kAhead].get(), 2);
    if (objects_[i]) objects_[i]->destroying_ = true;
  }
  for (TypeList& list : types_)
    for (std::uint8_t& state : list.state) state &= static_cast<std::uint8_t>(~kTakingPart);
}

bool Scene::FreeSome(std::size_t share) {
  Discard();
  // From the newest: each one freed is a pop, and the list never moves what is left.
  const std::size_t goal = std::max<std::size_t>(share, 1);
  std::size_t freed = 0;
  while (!objects_.empty() && freed < goal) {
    if (const std::unique_ptr<Object>& last = objects_.back()) freed += 1 + last->components_.size();
    objects_.pop_back();
  }
  if (objects_.empty()) std::vector<std::unique_ptr<Object>>().swap(objects_);
  return objects_.empty();
}

Object& Scene::CreateObject(std::string name, Object* parent) {
  if (holding_ && (!parent || parent->held_)) {
    // Part of a held copy: linked to its parent there, and nothing more until it is adopted.
    holding_->objects.push_back(std::make_unique<Object>(*this, std::move(name)));
    Object& o = *holding_->objects.back();
    o.held_ = true;
    holding_->made.emplace_back(&o, nullptr);
    if (parent) {
      o.parent_ = parent;
      parent->children_.push_back(&o);
      o.activeInHierarchy_ = parent->activeInHierarchy_;
    }
    return o;
  }
  objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
  Object& o = *objects_.back();
  Join(o, parent, false);
  return o;
}

void Scene::Join(Object& o, Object* parent, bool linked) {
  o.serial_ = ++lastSerial_;
  o.slot_ = objects_.size() - 1;
  if (building_ > 0) o.buildSerial_ = buildSerial_;
  o.siblingStamp_ = ++lastSiblingStamp_;
  if (parent) {
    if (!linked) {
      o.parent_ = parent;
      parent->children_.push_back(&o);
    }
    o.activeInHierarchy_ = parent->activeInHierarchy_ && o.activeSelf_;
    if (parent->destroying_) {  // a child of a dying object goes with it
      o.destroying_ = true;
      pendingObjects_.emplace_back(&o);
    }
  } else {
    roots_.push_back(&o);
  }
}

void Scene::Build(const std::function<void()>& build) {
  const std::size_t firstNew = objects_.size();
  if (building_ == 0 && ++buildSerial_ == 0) buildSerial_ = 1;
  ++building_;
  try {
    build();
  } catch (...) {
    --building_;
    throw;
  }
  if (--building_ > 0) return;
  // Create, in creation order, every not-yet-created component of active objects made during the
  // build. Objects are made parents first, so this is parents before children, in the order the
  // build (or the file) gives them.
  std::vector<Ref<Object>> made;
  for (std::size_t i = firstNew; i < objects_.size(); ++i)
    if (objects_[i]) made.emplace_back(objects_[i].get());
  std::vector<Ref<Object>> touched;
  touched.swap(buildTouched_);
  for (auto& ref : made)
    if (Object* o = ref.Get(); o && o->ActiveInHierarchy())
      for (std::size_t k = 0; k < o->components_.size(); ++k) CreateComponent(*o->components_[k]);
  // Older objects that were given components, activated or moved during the build.
  for (auto& ref : touched)
    if (Object* o = ref.Get()) CreateTree(*o);
}

void Scene::NoteTouchedDuringBuild(Object& o) {
  if (o.buildSerial_ != buildSerial_) buildTouched_.emplace_back(&o);
}

Object& Scene::Instantiate(const Template& source, const Vec3& position, const Quat& rotation, Object* parent) {
  Object* made = nullptr;
  Build([&] {
    made = &Instantiate(source, parent);
    made->SetPosition(position);
    made->SetRotation(rotation);
  });
  return *made;
}

Object& Scene::Instantiate(const Template& source, Object* parent) {
  Object* made = nullptr;
  Build([&] {
    auto it = held_.find(&source);
    if (it == held_.end() || it->second.empty()) {
      made = &source.BuildInto(*this, parent);
      return;
    }
    HeldCopy held = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty()) held_.erase(it);
    made = &Adopt(held, parent);
  });
  return *made;
}

// ---------------------------------------------------------------- copies built ahead

std::size_t Scene::Hold(const Template& source) {
  HeldCopy held;
  HeldCopy* outer = std::exchange(holding_, &held);
  try {
    source.BuildInto(*this, nullptr);
  } catch (const std::exception&) {
    // What it made goes with `held`, never created. A copy asked for later is built then, and
    // reports what is wrong with the template where a build always has.
    holding_ = outer;
    return 0;
  }
  holding_ = outer;
  if (held.objects.empty()) return 0;
  const std::size_t count = held.objects.size();
  held_[&source].push_back(std::move(held));
  return count;
}

std::size_t Scene::HeldCount(const Template& source) const {
  auto it = held_.find(&source);
  return it == held_.end() ? 0 : it->second.size();
}

const Object* Scene::LastHeld(const Template& source) const {
  auto it = held_.find(&source);
  return it == held_.end() || it->second.empty() ? nullptr : it->second.back().objects.front().get();
}

std::size_t Scene::HeldCount() const {
  std::size_t count = 0;
  for (const auto& [source, copies] : held_) count += copies.size();
  return count;
}

void Scene::DropHeld(const Template& source) { held_.erase(&source); }
void Scene::DropHeld() { held_.clear(); }

Object& Scene::Adopt(HeldCopy& held, Object* parent) {
  // The steps of a build, in its order: each object joins (serial, place, sibling stamp; the top
  // ones under `parent` or at the top level) and takes its tag, then its components join their
  // type lists; the build's end creates them. Serials follow too, so that whatever orders by
  // them sees the copy as made now.
  Object* first = nullptr;
  std::size_t next = 0;  // the next of held.objects to join
  for (const auto& [o, c] : held.made) {
    if (c) {
      c->Restamp();
      Register(*c);
      if (o->destroying_) {
        c->stage_ = Stage::Gone;  // under a dying parent: it goes with it, never created
        NoteState(*c);
      }
      continue;
    }
    objects_.push_back(std::move(held.objects[next++]));
    o->held_ = false;
    o->Restamp();
    // Parents come before their children, so each one's parent has joined already (and its
    // activation is known): a top-level object takes `parent`, the others keep theirs.
    const bool top = o->parent_ == nullptr;
    if (top && !first) first = o;
    Join(*o, top ? parent : o->parent_, !top);
    TagChanged(*o, engine::Tag());
  }
  held.objects.clear();
  held.made.clear();
  ++adopted_;
  return *first;
}

void Scene::Destroy(Object& object, float delay) {
  if (object.destroying_ || object.held_) return;  // a held copy goes with its holder
  if (delay > 0.0f && !discarding_) {
    delayedDestroys_.push_back({Ref<Object>(&object), Time::time + delay});
    return;
  }
  // From now on the tree takes no further steps; it goes, with its callbacks, at the frame's end.
  std::vector<Object*> stack{&object};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->destroying_ = true;
    for (const auto& c : o->components_) NoteState(*c);  // no longer takes part
    for (Object* c : o->children_) stack.push_back(c);
  }
  pendingObjects_.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
  if (component.IsDestroying()) return;
  MarkDestroying(component);
  pendingComponents_.emplace_back(&component);
}

void Scene::MarkDestroying(Component& c) {
  // One that was never created has no callbacks to run: it is gone at once.
  if (c.stage_ == Stage::Attached) c.stage_ = Stage::Gone;
  else if (c.stage_ < Stage::Destroying) c.stage_ = Stage::Destroying;
  NoteState(c);
}

Object* Scene::Find(std::string_view nameOrPath) const {
  const auto slash = nameOrPath.find('/');
  const std::string_view first = nameOrPath.substr(0, slash);
  for (Object* r : roots_) {
    if (r->Name() != first || r->destroying_) continue;
    if (slash == std::string_view::npos) return r;
    if (Object* o = r->Find(nameOrPath.substr(slash + 1))) return o;
  }
  if (slash != std::string_view::npos) return nullptr;
  // A plain name: any active object in the scene.
  for (const auto& o : objects_) {
    if (!o) continue;
    ++TreeWalks::objectsVisited;
    if (o->Name() == nameOrPath && o->ActiveInHierarchy() && !o->destroying_) return o.get();
  }
  return nullptr;
}

// ---------------------------------------------------------------- the moment lists

// Which moments a component's class overrides. GCC can read the function a virtual call would
// reach from a bound member pointer; a moment whose function is still Component's empty default
// is left out. Other compilers put every component in every list, which is correct, only slower.
std::uint8_t Scene::HooksOf(Component& c) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  using Fn = void (*)(Component*);
  using VoidHook = void (Component::*)();
  static Component probe;  // reaches only the defaults
  const auto overrides = [&](VoidHook hook) { return (Fn)(c.*hook) != (Fn)(probe.*hook); };
  using FocusHook = void (Component::*)(bool);
  using FocusFn = void (*)(Component*, bool);
  const FocusHook focus = &Component::OnFocus;
  std::uint8_t mask = 0;
  if (overrides(&Component::OnFixedStep)) mask |= 1u << kFixedHook;
  if (overrides(&Component::OnFrame)) mask |= 1u << kFrameHook;
  if (overrides(&Component::OnLateFrame)) mask |= 1u << kLateHook;
  if (overrides(&Component::OnDrawGuides)) mask |= 1u << kGuidesHook;
  if ((FocusFn)(c.*focus) != (FocusFn)(probe.*focus)) mask |= 1u << kFocusHook;
  return mask;
#pragma GCC diagnostic pop
#else
  (void)c;
  return (1u << kHookCount) - 1;
#endif
}

// ---------------------------------------------------------------- the tag registry

namespace {
bool Findable(const Object& o) { return o.ActiveInHierarchy() && !o.IsDestroying(); }
}  // namespace

std::vector<Object*>* Scene::TagList(engine::Tag tag) {
  if (tag.Id() == engine::Tag::kUntagged) return nullptr;  // most objects: no list, searched
  if (byTag_.size() <= tag.Id()) byTag_.resize(tag.Id() + 1);
  return &byTag_[tag.Id()];
}

void Scene::TagChanged(Object& o, engine::Tag before) {
  if (o.removed_ || o.held_) return;
  if (auto* old = TagList(before)) {
    auto it = std::find(old->rbegin(), old->rend(), &o);  // usually the newest: near the end
    if (it != old->rend()) old->erase(std::next(it).base());
  }
  if (auto* now = TagList(o.tag_)) {
    auto at = std::upper_bound(now->begin(), now->end(), o.serial_,
                               [](std::uint64_t serial, const Object* x) { return serial < x->serial_; });
    now->insert(at, &o);
  }
}

Object* Scene::FindWithTag(std::string_view tag) const {
  bool known = false;
  const engine::Tag t = engine::Tag::Existing(tag, known);
  return known ? FindWithTag(t) : nullptr;  // a text never used as a tag is on no object
}

std::vector<Object*> Scene::FindAllWithTag(std::string_view tag) const {
  bool known = false;
  const engine::Tag t = engine::Tag::Existing(tag, known);
  return known ? FindAllWithTag(t) : std::vector<Object*>{};
}

Object* Scene::FindWithTag(engine::Tag tag) const {
  if (tag.Id() == engine::Tag::kUntagged) {
    for (const auto& o : objects_) {
      if (!o) continue;
      ++TreeWalks::objectsVisited;
      if (o->tag_ == tag && Findable(*o)) return o.get();
    }
    return nullptr;
  }
  if (tag.Id() >= byTag_.size()) return nullptr;
  for (Object* o : byTag_[tag.Id()])
    if (Findable(*o)) return o;
  return nullptr;
}

std::vector<Object*> Scene::FindAllWithTag(engine::Tag tag) const {
  std::vector<Object*> out;
  if (tag.Id() == engine::Tag::kUntagged) {
    for (const auto& o : objects_) {
      if (!o) continue;
      ++TreeWalks::objectsVisited;
      if (o->tag_ == tag && Findable(*o)) out.push_back(o.get());
    }
    return out;
  }
  if (tag.Id() < byTag_.size())
    for (Object* o : byTag_[tag.Id()])
      if (Findable(*o)) out.push_back(o);
  return out;
}

// ---------------------------------------------------------------- the type registry

std::size_t Scene::TypeQuery::NextSlot() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

void Scene::Register(Component& c) {
  const std::type_info* type = &typeid(c);
  auto [it, added] = typeIndex_.try_emplace(type, types_.size());
  if (added) types_.push_back({type, {}, {}, {}, 0, 0, 0, 0, false});
  TypeList& list = types_[it->second];
  c.typeList_ = static_cast<std::uint32_t>(it->second);
  c.listSlot_ = static_cast<std::uint32_t>(list.members.size());
  list.members.push_back(&c);  // put in its place when next asked
  list.state.push_back(StateOf(c));
}

void Scene::NoteState(const Component& c) {
  if (c.typeList_ >= types_.size()) return;
  TypeList& list = types_[c.typeList_];
  if (c.listSlot_ < list.members.size() && list.members[c.listSlot_] == &c) list.state[c.listSlot_] = StateOf(c);
}

bool Scene::TreeBefore(const Component* a, const Component* b) const {
  const Object* oa = a->object_;
  const Object* ob = b->object_;
  if (oa == ob) {
    for (const auto& c : oa->components_) {
      if (c.get() == a) return true;
      if (c.get() == b) return false;
    }
    return std::less<const Component*>()(a, b);  // neither is on its object any more: any fixed order
  }
  chainA_.clear();
  chainB_.clear();
  for (const Object* o = oa; o; o = o->parent_) chainA_.push_back(o);
  for (const Object* o = ob; o; o = o->parent_) chainB_.push_back(o);
  // Root first: walk down while the two share their ancestors.
  std::size_t i = chainA_.size(), j = chainB_.size();
  while (i > 0 && j > 0 && chainA_[i - 1] == chainB_[j - 1]) --i, --j;
  if (i == 0) return true;   // a's object is an ancestor of b's: its components come first
  if (j == 0) return false;  // and the other way round
  return chainA_[i - 1]->siblingStamp_ < chainB_[j - 1]->siblingStamp_;  // siblings (or two roots)
}

void Scene::SortInTreeOrder(std::vector<Component*>& list) const {
  std::stable_sort(list.begin(), list.end(), [this](const Component* a, const Component* b) { return TreeBefore(a, b); });
}

void Scene::SortInTreeOrder(std::vector<std::uint32_t>& places, const std::vector<Component*>& members) const {
  if (places.size() < 2) return;
  // A copy's components join in the order of its tree: checking that costs less than sorting.
  std::size_t inOrder = 1;
  while (inOrder < places.size() && TreeBefore(members[places[inOrder - 1]], members[places[inOrder]])) ++inOrder;
  if (inOrder == places.size()) return;
  // Each one's way down from the roots, leaf first: its place on its object, then the sibling
  // stamps of its object and each ancestor, marked by the top bit so that they come after any
  // place. Comparing two ways from the root end is TreeBefore, without walking up at each compare.
  constexpr std::uint64_t kObject = std::uint64_t{1} << 63;
  pathKeys_.clear();
  paths_.clear();
  for (std::uint32_t at : places) {
    const Component* c = members[at];
    const std::size_t start = pathKeys_.size();
    const auto& own = c->object_->components_;
    std::size_t k = 0;
    while (k < own.size() && own[k].get() != c) ++k;
    pathKeys_.push_back(k);
    for (const Object* o = c->object_; o; o = o->parent_) pathKeys_.push_back(kObject | o->siblingStamp_);
    paths_.push_back({start, pathKeys_.size()});
  }
  std::vector<std::uint32_t>& order = sortOrder_;
  order.resize(places.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    std::size_t i = paths_[a].second, j = paths_[b].second;
    while (i > paths_[a].first && j > paths_[b].first) {
      --i, --j;
      if (pathKeys_[i] != pathKeys_[j]) return pathKeys_[i] < pathKeys_[j];
    }
    return false;
  });
  sorted_.resize(places.size());
  for (std::size_t i = 0; i < order.size(); ++i) sorted_[i] = places[order[i]];
  places.swap(sorted_);
}

void Scene::HierarchyChanged(Object& moved) {
  moved.movedAt_ = ++hierarchyChanges_;
  ++reparentings_;
  recentMoves_.emplace_back(&moved);
  if (recentMoves_.size() > kRecentMoves) recentMoves_.pop_front();
}

void Scene::Order(TypeList& list) const {
  const std::size_t n = list.members.size();
  if (list.sortedAt == hierarchyChanges_ && list.sortedCount == n) return;
  // Members that were in order keep their places, unless an object on their way up was
  // re-parented since: removals leave empty places, and new objects and components join at the
  // end of their siblings. The others are sorted and merged in, into an empty place where one is
  // just before where they belong. Being destroyed ones stay where they are (their objects may be
  // out of the tree already: they are never compared); those among the added go to the end.
  // Only the members that move are read, and only the places that change are written; the rest
  // is told by the list's own bytes, and the cost follows what moved, not the list's length.
  const std::vector<Component*>& members = list.members;
  const std::uint64_t moves = hierarchyChanges_ - list.sortedAt;
  const std::size_t sorted = std::min(list.sortedCount, n);
  if (moves == 0 && OrderAddedAtTheEnd(list, sorted)) return;
  // The displaced: a byte per place, all clear between calls (those set are listed to clear them).
  if (displaced_.size() < n) displaced_.resize(n, 0);
  marked_.clear();
  const auto mark = [&](std::size_t i) {
    if (!displaced_[i]) marked_.push_back(static_cast<std::uint32_t>(i));
    displaced_[i] = 1;
  };
  if (moves > 0 && moves <= recentMoves_.size()) {
    // Few moves since: mark this list's kind of component under each object that moved.
    std::vector<const Object*> stack;
    for (std::size_t k = recentMoves_.size() - moves; k < recentMoves_.size(); ++k)
      if (const Object* o = recentMoves_[k].Get()) stack.push_back(o);
    while (!stack.empty()) {
      const Object* o = stack.back();
      stack.pop_back();
      // One made since: its components were added since, and an older object below it was moved
      // there since, so it has a walk of its own.
      if (o->serial_ > list.sortedSerial) continue;
      ++TreeWalks::objectsVisited;
      for (const auto& c : o->components_) {
        const Component& component = *c;  // typeid of a plain reference: nothing to evaluate
        if (typeid(component) == *list.type && c->listSlot_ < n && members[c->listSlot_] == c.get()) mark(c->listSlot_);
      }
      for (const Object* child : o->children_) stack.push_back(child);
    }
  } else if (moves > 0) {
    for (std::size_t i = 0; i < sorted; ++i)
      if (members[i] && !(list.state[i] & kDying))
        for (const Object* o = members[i]->object_; o; o = o->parent_)
          if (o->movedAt_ > list.sortedAt) {
            mark(i);
            break;
          }
  }
  // Pulled from their places: the displaced of the ordered part (by place), then the added.
  pulled_.clear();
  tail_.clear();
  for (std::uint32_t i : marked_)
    if (i < sorted && !(list.state[i] & kDying)) pulled_.push_back(i);
  std::sort(pulled_.begin(), pulled_.end());
  inPlace_.assign(pulled_.begin(), pulled_.end());  // the places left empty, in order
  std::size_t holesAfter = 0;  // empty places after the ordered part: dropped
  for (std::size_t i = sorted; i < n; ++i) {
    if (!members[i]) ++holesAfter;
    else if (list.state[i] & kDying) tail_.push_back(static_cast<std::uint32_t>(i));
    else pulled_.push_back(static_cast<std::uint32_t>(i));
  }
  SortInTreeOrder(pulled_, members);
  // The new order as pieces: a run of places that keep their members, or one entry (a pulled
  // member, or an empty place where a displaced one was).
  constexpr std::uint32_t kHole = std::numeric_limits<std::uint32_t>::max();
  pieces_.clear();
  std::size_t next = 0, nextEmptied = 0, emptied = 0, filledPlaces = 0;
  const auto copyUpTo = [&](std::size_t end) {
    while (next < end) {
      const std::size_t stop = nextEmptied < inPlace_.size() && inPlace_[nextEmptied] < end ? inPlace_[nextEmptied] : end;
      if (stop > next) pieces_.push_back({static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(stop - next)});
      next = stop;
      if (next < end) {
        pieces_.push_back({kHole, 0});
        ++emptied, ++nextEmptied, ++next;
      }
    }
  };
  // Where a pulled member goes: before the first member kept in place, at or after `from`, that
  // it comes before (or at the end of the ordered part). A search over the places, each probe
  // stepping over the places that are empty, being destroyed or displaced.
  const auto keptAt = [&](std::size_t i) { return members[i] && !(list.state[i] & kDying) && !displaced_[i]; };
  const auto placeFor = [&](std::uint32_t p, std::size_t from) {
    // Most often it goes where the one before it went (a new copy's members, one after another):
    // then the first kept member from there on is after it, and one comparison tells.
    std::size_t at = from;
    while (at < sorted && !keptAt(at)) ++at;
    if (at == sorted || TreeBefore(members[p], members[at])) return at;
    std::size_t lo = at + 1, hi = sorted;  // the answer's place, stepped forward to a kept member, is in [lo, hi]
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      std::size_t k = mid;
      while (k < hi && !keptAt(k)) ++k;
      if (k == hi || TreeBefore(members[p], members[k])) hi = mid;
      else lo = k + 1;
    }
    while (lo < sorted && !keptAt(lo)) ++lo;
    return lo;
  };
  std::size_t from = 0;
  for (std::uint32_t p : pulled_) {
    from = placeFor(p, from);
    copyUpTo(from);
    Piece* back = pieces_.empty() ? nullptr : &pieces_.back();
    if (back && back->count == 0 && back->at == kHole) {  // into the place a displaced one left
      back->at = p;
      --emptied;
    } else if (back && back->count > 0 && !members[back->at + back->count - 1]) {  // into an empty place
      ++filledPlaces;
      if (--back->count == 0) pieces_.pop_back();
      pieces_.push_back({p, 0});
    } else {
      pieces_.push_back({p, 0});
    }
  }
  copyUpTo(sorted);
  std::size_t sortedNow = 0;
  for (const Piece& piece : pieces_) sortedNow += piece.count == 0 ? 1 : piece.count;
  for (std::uint32_t at : tail_) pieces_.push_back({at, 0});  // gone at the frame's end
  const std::size_t total = sortedNow + tail_.size();
  // Many empty places: close them up now (the places after them move).
  const std::size_t holes = list.holes - holesAfter - filledPlaces + emptied;
  const bool dropHoles = holes > 32 && holes * 4 > total;
  // Rewrite from the first place that changes; every place before it keeps its member.
  std::size_t first = 0;
  for (const Piece& piece : pieces_) {
    if (piece.count == 0) {
      if (piece.at != first || (dropHoles && piece.at == kHole)) break;
      ++first;
      continue;
    }
    if (piece.at != first) break;
    if (dropHoles) {
      std::size_t k = piece.at;
      while (k < piece.at + piece.count && members[k]) ++k;
      first = k;
      if (k < piece.at + piece.count) break;
    } else {
      first += piece.count;
    }
  }
  order_.clear();  // the new order from `first` on
  std::size_t j = 0;
  for (const Piece& piece : pieces_) {
    const std::size_t count = piece.count == 0 ? 1 : piece.count;
    for (std::size_t k = j < first ? first - j : 0; k < count; ++k)
      order_.push_back(piece.count == 0 ? piece.at : static_cast<std::uint32_t>(piece.at + k));
    j += count;
  }
  for (std::uint32_t i : marked_) displaced_[i] = 0;
  oldMembers_.assign(list.members.begin() + static_cast<std::ptrdiff_t>(first), list.members.end());
  oldState_.assign(list.state.begin() + static_cast<std::ptrdiff_t>(first), list.state.end());
  list.members.resize(first);
  list.state.resize(first);
  std::size_t sortedCount = std::min(first, sortedNow);
  for (std::size_t k = 0; k < order_.size(); ++k) {
    const std::uint32_t at = order_[k];
    Component* c = at == kHole ? nullptr : oldMembers_[at - first];
    if (!c && dropHoles) continue;
    if (first + k < sortedNow) ++sortedCount;
    const std::size_t place = list.members.size();
    list.members.push_back(c);
    list.state.push_back(c ? oldState_[at - first] : 0);
    if (c && at != place) c->listSlot_ = static_cast<std::uint32_t>(place);  // one that stays is not touched
  }
  list.holes = dropHoles ? 0 : holes;
  // The count is carried from call to call, not counted again: the builds with checks on see it hold.
  assert(list.holes == static_cast<std::size_t>(std::count(list.members.begin(), list.members.end(), nullptr)));
  list.sortedCount = sortedCount;
  list.sortedAt = hierarchyChanges_;
  list.sortedSerial = lastSerial_;
}

bool Scene::OrderAddedAtTheEnd(TypeList& list, std::size_t sorted) const {
  // Nothing was re-parented: the ordered part stands. Most often what was added since belongs after
  // all of it (new objects join at the end of their siblings); then only the added are touched.
  std::vector<Component*>& members = list.members;
  pulled_.clear();
  tail_.clear();
  for (std::size_t i = sorted; i < members.size(); ++i) {
    if (!members[i]) continue;
    if (list.state[i] & kDying) tail_.push_back(static_cast<std::uint32_t>(i));
    else pulled_.push_back(static_cast<std::uint32_t>(i));
  }
  SortInTreeOrder(pulled_, members);
  std::size_t last = sorted;  // the last member of the ordered part that is compared
  while (last > 0 && (!members[last - 1] || (list.state[last - 1] & kDying))) --last;
  if (!pulled_.empty() && last > 0 && !TreeBefore(members[last - 1], members[pulled_.front()])) return false;
  list.holes -= (members.size() - sorted) - pulled_.size() - tail_.size();  // those after the ordered part go
  oldMembers_.assign(members.begin() + static_cast<std::ptrdiff_t>(sorted), members.end());
  oldState_.assign(list.state.begin() + static_cast<std::ptrdiff_t>(sorted), list.state.end());
  members.resize(sorted);
  list.state.resize(sorted);
  for (const auto* part : {&pulled_, &tail_})
    for (std::uint32_t at : *part) {
      Component* c = oldMembers_[at - sorted];
      if (at != members.size()) c->listSlot_ = static_cast<std::uint32_t>(members.size());
      members.push_back(c);
      list.state.push_back(oldState_[at - sorted]);
    }
  list.sortedCount = sorted + pulled_.size();
  list.sortedAt = hierarchyChanges_;
  list.sortedSerial = lastSerial_;
  return true;
}

Scene::MemberView Scene::Members(const TypeQuery& query, std::vector<Component*>& merged) const {
  MemberView view;
  for (TypeList& list : types_) {
    if (list.members.size() == list.holes) continue;
    if (list.isA.size() <= query.slot) list.isA.resize(query.slot + 1, -1);
    std::int8_t& known = list.isA[query.slot];
    if (known < 0) {
      const auto some = std::find_if(list.members.begin(), list.members.end(), [](const Component* c) { return c != nullptr; });
      if (some == list.members.end()) continue;  // only empty places, whatever the count says
      known = query.isA(**some) ? 1 : 0;
    }
    if (known == 0) continue;
    Order(list);
    if (!view.members) {
      view = {&list.members, &list.state};
    } else {
      if (merged.empty()) std::copy_if(view.members->begin(), view.members->end(), std::back_inserter(merged), [](const Component* c) { return c != nullptr; });
      std::copy_if(list.members.begin(), list.members.end(), std::back_inserter(merged), [](const Component* c) { return c != nullptr; });
      view = {&merged, nullptr};
    }
  }
  if (view.members == &merged) SortInTreeOrder(merged);
  return view;
}

void Scene::Gather(const TypeQuery& query, bool includeInactive, const std::function<bool(Component&)>& visit) const {
  std::vector<Component*> merged;  // when components of several concrete types answer
  const std::vector<Component*>* members = Members(query, merged).members;
  if (!members) return;
  for (Component* c : *members) {
    if (!c || c->IsDestroying()) continue;
    if (!includeInactive && !c->object_->ActiveInHierarchy()) continue;
    if (!visit(*c)) return;
  }
}

// ---------------------------------------------------------------- creation and taking part

void Scene::CreateTree(Object& root) {
  if (!root.ActiveInHierarchy() || root.destroying_) return;
  for (std::size_t k = 0; k < root.components_.size(); ++k) CreateComponent(*root.components_[k]);
  for (std::size_t i = 0; i < root.children_.size(); ++i) CreateTree(*root.children_[i]);
}

void Scene::CreateComponent(Component& c) {
  if (c.stage_ != Stage::Attached || !c.object_->ActiveInHierarchy() || c.object_->destroying_) return;
  bool keep = true;
  Guard(c, "creation", [&] { keep = c.BeforeCreate(); });
  if (!keep || c.stage_ != Stage::Attached) return;
  c.stage_ = Stage::Created;
  c.hooks_ = HooksOf(c);
  for (std::size_t h = 0; h < kHookCount; ++h)
    if (c.hooks_ & (1u << h)) hooks_[h].push_back(&c);
  Guard(c, "creation", [&] { c.OnCreate(); });
  UpdateTakingPart(c);  // queues it for its first frame when it takes part
}

void Scene::UpdateTakingPart(Component& c) {
  const bool now = (c.stage_ == Stage::Created || c.stage_ == Stage::Started) && c.enabled_ &&
                   c.object_->ActiveInHierarchy() && !c.object_->destroying_;
  if (now == c.enableSent_) return;
  c.enableSent_ = now;
  NoteState(c);
  // One that was created but has not started yet starts before its next frame; the start queue
  // holds only components that take part, so one on an inactive object costs no frame anything.
  if (now && c.stage_ == Stage::Created) startQueue_.emplace_back(&c);
  if (now) Guard(c, "enable", [&] { c.OnEnable(); });
  else Guard(c, "disable", [&] { c.OnDisable(); });
}

// ---------------------------------------------------------------- faults

void Scene::ReportFault(Component* component, const char* moment, const std::exception& e) {
  std::string line = "Fault";
  if (component) {
    const auto* type = ComponentRegistry::Get().TypeOf(*component);
    line += " in " + component->GetObject().Name() + "/" +
            (type ? type->name : std::string(ShortTypeName(typeid(*component))));
  }
  line += std::string(" (") + moment + "): ";
  if (const auto* missing = dynamic_cast<const MissingReference*>(&e)) {
    std::string field = component ? ComponentRegistry::Get().FieldAt(*component, missing->Where()) : "";
    line += field.empty() ? std::string(e.what()) : "field " + field + " is empty (" + e.what() + ")";
  } else {
    line += e.what();
  }
  Log::Error(line);
}

void Scene::Guard(Component& component, const char* moment, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    ReportFault(&component, moment, e);
  } catch (...) {
    ReportFault(&component, moment, Fault("unknown fault"));
  }
}

namespace {
// A component whose destruction is under way takes no further steps, routines or delayed calls.
bool Halted(const Component* c) { return !c || c->IsDestroying() || c->GetObject().IsDestroying(); }

}  // namespace

// ---------------------------------------------------------------- frame steps

void Scene::RunStarts() {
  if (startQueue_.empty()) return;
  std::vector<Ref<Component>> queue;
  queue.swap(startQueue_);
  for (auto& ref : queue) {
    Component* c = ref.Get();
    if (!c || c->stage_ != Stage::Created || Halted(c)) continue;
    if (!c->enableSent_) continue;  // queued again when it takes part
    c->stage_ = Stage::Started;
    Guard(*c, "start", [&] { c->OnStart(); });
  }
}

// The per-frame hot path: a stage test and one virtual call per component: started, taking
// part, and neither it nor its object being destroyed. Components made
// during the pass wait for the next one.
#define STAMPEDO_RUN_STEP(hook, method, moment)                                 \
  const auto& list = hooks_[hook];                                          \
  const std::size_t count = list.size();                                    \
  for (std::size_t i = 0; i < count; ++i) {                                 \
    Component* c = list[i];                                                 \
    if (!c || c->stage_ != Stage::Started || !c->enableSent_ ||             \
        c->object_->destroying_)                                            \
      continue;                                                             \
    try {                                                                   \
      c->method();                                                          \
    } catch (const std::exception& e) {                                     \
      ReportFault(c, moment, e);                                            \
    } catch (...) {                                                         \
      ReportFault(c, moment, Fault("unknown fault"));                       \
    }                                                                       \
  }

void Scene::RunFixedSteps() { STAMPEDO_RUN_STEP(kFixedHook, OnFixedStep, "fixed step") }
void Scene::RunFrames() { STAMPEDO_RUN_STEP(kFrameHook, OnFrame, "frame") }
void Scene::RunLateFrames() { STAMPEDO_RUN_STEP(kLateHook, OnLateFrame, "after frame") }
void Scene::SendDrawGuides() { STAMPEDO_RUN_STEP(kGuidesHook, OnDrawGuides, "guides") }
#undef STAMPEDO_RUN_STEP

void Scene::SendFocus(bool hasFocus) {
  const auto& list = hooks_[kFocusHook];
  const std::size_t count = list.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (!c || !c->enableSent_ || Halted(c)) continue;
    Guard(*c, "focus", [&] { c->OnFocus(hasFocus); });
  }
}

// ---------------------------------------------------------------- routines and delayed calls

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
  if (!routine.Valid()) return 0;
  if (Halted(&owner)) return 0;  // Routine's destructor frees it
  RoutineEntry e{++lastRoutineId_, routine.Release(), Ref<Component>(&owner), Time::frameCount, 0.0};
  routines_.push_back(e);
  ResumeRoutine(routines_.size() - 1);
  return e.id;
}

void Scene::ResumeRoutine(std::size_t index) {
  Routine::Handle h = routines_[index].handle;
  const Ref<Component> owner = routines_[index].owner;
  // While the body runs it may stop itself or start others (which run nested); a coroutine must
  // not be freed while it executes, so stopping one that is running only marks it.
  running_.push_back(h);
  h.resume();  // a throw inside is caught by the promise
  running_.pop_back();
  auto it = std::find_if(routines_.begin(), routines_.end(), [h](const RoutineEntry& r) { return r.handle == h; });
  if (it == routines_.end()) return;
  if (h.done()) {
    if (auto err = h.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        ReportFault(owner.Get(), "routine", e);
      } catch (...) {
        ReportFault(owner.Get(), "routine", Fault("unknown fault"));
      }
    }
  }
  if (h.done() || it->stopped) {
    h.destroy();
    it->handle = {};
    return;
  }
  ScheduleAfterResume(*it);
}

void Scene::ScheduleAfterResume(RoutineEntry& e) {
  auto& p = e.handle.promise();
  e.waitFrame = Time::frameCount;
  if (p.wait == WaitKind::ScaledSeconds) e.due = Time::time + p.seconds;
  else if (p.wait == WaitKind::RealSeconds) e.due = Time::realtimeSinceStartup + p.seconds;
}

std::size_t Scene::RoutineCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) { return r.handle && !r.stopped; }));
}

void Scene::StopEntry(RoutineEntry& e) {
  if (!e.handle) return;
  if (std::find(running_.begin(), running_.end(), e.handle) != running_.end()) {
    e.stopped = true;
    return;
  }
  e.handle.destroy();
  e.handle = {};
}

void Scene::DropRoutinesOf(const Component& c) {
  if (discarding_) return;  // every routine of the scene ends once its objects have gone
  for (auto& r : routines_)
    if (r.handle && r.owner.Get() == &c) StopEntry(r);
  for (auto& d : delayed_)
    if (d.owner.Get() == &c) d.fn = nullptr;
}

void Scene::StopRoutine(Component& owner, RoutineId id) {
  for (auto& r : routines_)
    if (r.id == id && r.handle && r.owner.Get() == &owner) StopEntry(r);
}

void Scene::StopAllRoutines(Component& owner) {
  for (auto& r : routines_)
    if (r.handle && r.owner.Get() == &owner) StopEntry(r);
}

void Scene::Invoke(Component& owner, const std::string& name, float seconds, std::function<void()> fn) {
  if (Halted(&owner)) return;
  delayed_.push_back({Ref<Component>(&owner), name, Time::time + seconds, std::move(fn)});
}

void Scene::CancelInvoke(Component& owner, const std::string& name) {
  for (auto& d : delayed_)
    if (d.owner.Get() == &owner && d.name == name) d.fn = nullptr;
}

bool Scene::IsInvoking(const Component& owner, const std::string& name) const {
  for (const auto& d : delayed_)
    if (d.fn && d.owner.Get() == &owner && d.name == name) return true;
  return false;
}

void Scene::RunRoutinesAndDelayedCalls() {
  // Only routines that were waiting when the step began; a wait that began in this frame
  // resumes in a later one (so even zero seconds means "not before the next frame").
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    RoutineEntry& r = routines_[i];
    if (!r.handle || r.stopped) continue;
    Component* owner = r.owner.Get();
    if (!owner) {
      StopEntry(r);
      continue;
    }
    if (Halted(owner) || r.waitFrame >= Time::frameCount) continue;
    const auto& p = r.handle.promise();
    bool ready = false;
    switch (p.wait) {
      case WaitKind::NextFrame: ready = true; break;
      case WaitKind::ScaledSeconds: ready = Time::time >= r.due; break;
      case WaitKind::RealSeconds: ready = Time::realtimeSinceStartup >= r.due; break;
      case WaitKind::Until: {
        try {
          ready = p.condition && p.condition();
        } catch (const std::exception& e) {
          ReportFault(owner, "routine", e);
          StopEntry(r);
          continue;
        } catch (...) {
          ReportFault(owner, "routine", Fault("unknown fault"));
          StopEntry(r);
          continue;
        }
        break;
      }
      default: break;
    }
    if (ready) ResumeRoutine(i);
  }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });

  const std::size_t calls = delayed_.size();
  for (std::size_t i = 0; i < calls && i < delayed_.size(); ++i) {
    if (!delayed_[i].fn || Time::time < delayed_[i].due) continue;
    Component* owner = delayed_[i].owner.Get();
    if (owner && Halted(owner)) continue;  // dropped with its owner at the frame's end
    auto fn = std::move(delayed_[i].fn);
    delayed_[i].fn = nullptr;
    if (owner) Guard(*owner, "delayed call", fn);
  }
  std::erase_if(delayed_, [](const DelayedCall& d) { return !d.fn; });
}

void Scene::RunEndOfFrameRoutines() {
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
    RoutineEntry& r = routines_[i];
    if (!r.handle || r.stopped || r.handle.promise().wait != WaitKind::EndOfFrame) continue;
    if (Halted(r.owner.Get())) continue;
    ResumeRoutine(i);
  }
  std::erase_if(routines_, [](const RoutineEntry& r) { return !r.handle; });
}

// ---------------------------------------------------------------- destruction

void Scene::DestroyComponentNow(Component& c) {
  if (c.stage_ == Stage::Gone) return;
  c.stage_ = Stage::Gone;
  NoteState(c);
  UpdateTakingPart(c);  // sends OnDisable if it was taking part
  Guard(c, "destruction", [&] { c.OnDestroy(); });  // it was created: else it went at once
  DropRoutinesOf(c);
}

void Scene::DestroyNow(Object& root) {
  // Children before parents, each object's components in order. Whatever hangs under the tree
  // now goes with it, also children that arrived after Destroy was called.
  std::vector<Object*> order;
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->destroying_ = true;
    order.push_back(o);
    for (Object* c : o->children_) stack.push_back(c);
  }
  std::reverse(order.begin(), order.end());
  // A whole scene's tree is far larger than the caches: the components are fetched a few objects
  // ahead of their callbacks (their list a few more ahead), not one miss after another.
  constexpr std::size_t kAhead = 4;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 2 * kAhead < order.size()) Prefetch(order[i + 2 * kAhead]->components_.data(), 1);
    if (i + kAhead < order.size())
      for (const auto& c : order[i + kAhead]->components_) Prefetch(c.get(), 1);
    Object* o = order[i];
    if (o->removed_) continue;
    o->removed_ = true;
    doomed_.push_back(o);
    if (discarding_) retiring_.push_back(o->Handle());
    for (std::size_t k = 0; k < o->components_.size(); ++k) {
      Component& c = *o->components_[k];
      if (discarding_) retiring_.push_back(c.Handle());
      MarkDestroying(c);
      DestroyComponentNow(c);
    }
  }
  auto& list = root.parent_ ? root.parent_->children_ : roots_;
  list.erase(std::remove(list.begin(), list.end(), &root), list.end());
  root.parent_ = nullptr;
  ++reparentings_;
  root.PoseChanged();
}

void Scene::RunDestruction() {
  for (auto& d : delayedDestroys_)
    if (Object* o = d.object.Get(); o && (Time::time >= d.due || discarding_)) {
      Destroy(*o);
      d.object.Reset();
    }
  std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return !d.object; });

  if (pendingObjects_.empty() && pendingComponents_.empty()) return;
  // Destruction callbacks may destroy more; keep going until nothing is pending.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    std::vector<Ref<Object>> objects;
    objects.swap(pendingObjects_);
    std::vector<Ref<Component>> components;
    components.swap(pendingComponents_);
    for (auto& ref : components)
      if (Component* c = ref.Get(); c && !c->object_->destroying_) {
        DestroyComponentNow(*c);
        trimmed_.push_back(c->object_);
      }
    for (auto& ref : objects)
      if (Object* o = ref.Get(); o && !o->removed_) DestroyNow(*o);
  }
  FreeDestroyed();
}

void Scene::Forget(Component& c) {
  hooksWithDead_ |= c.hooks_;
  if (c.typeList_ < types_.size()) types_[c.typeList_].hasDead = true;
}

void Scene::CloseUp(TypeList& list) {
  // What is freed leaves an empty place: the others keep theirs, and only the freed are read.
  for (std::size_t i = 0; i < list.members.size(); ++i)
    if (list.members[i] && (list.state[i] & kDying) && list.members[i]->stage_ == Stage::Gone) {
      list.members[i] = nullptr;
      list.state[i] = 0;
      ++list.holes;
    }
  list.hasDead = false;
  if (list.holes <= 32 || list.holes * 4 <= list.members.size()) {
    while (!list.members.empty() && !list.members.back()) {  // empty places at the end cost nothing to drop
      list.members.pop_back();
      list.state.pop_back();
      --list.holes;
    }
    list.sortedCount = std::min(list.sortedCount, list.members.size());
    return;
  }
  // Closing up keeps the order; the part in order shrinks by what left it.
  std::size_t kept = 0, keptInOrder = 0;
  for (std::size_t i = 0; i < list.members.size(); ++i) {
    Component* c = list.members[i];
    if (!c) continue;
    if (i < list.sortedCount) ++keptInOrder;
    list.members[kept] = c;
    list.state[kept] = list.state[i];
    if (i != kept) c->listSlot_ = static_cast<std::uint32_t>(kept);
    ++kept;
  }
  list.members.resize(kept);
  list.state.resize(kept);
  list.sortedCount = keptInOrder;
  list.holes = 0;
}

void Scene::FreeDestroyed() {
  // While the scene is discarded its lists are never walked for a step again: whole objects that
  // went stay in them (alive, marked as going) until the end of the discard, which frees them all
  // at once, and read as gone from here on, as if freed. A component destroyed on its own is freed
  // as in a frame, since its object may still be asked for its components by the callbacks to come.
  if (discarding_) {
    // By the handles noted as they went: what an object or component last read is not read again.
    for (HandleId id : retiring_) Handles::Release(id);
    retiring_.clear();
    doomed_.clear();
  }
  // Only what went this frame is touched: the cost follows the destruction, not the scene.
  // First forget raw pointers, then release the owners.
  for (Object* o : trimmed_) {
    if (o->removed_) continue;  // the whole object goes below
    for (auto& c : o->components_)
      if (c->stage_ == Stage::Gone) Forget(*c);
  }
  // A tag list that lost objects is closed up in one pass, in order, however many of them went.
  std::vector<std::uint32_t>& tags = tagsLosing_;
  tags.clear();
  for (Object* o : doomed_) {
    for (auto& c : o->components_) Forget(*c);
    if (TagList(o->tag_)) tags.push_back(o->tag_.Id());
  }
  std::sort(tags.begin(), tags.end());
  tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  for (std::uint32_t id : tags) std::erase_if(byTag_[id], [](const Object* o) { return o->removed_; });
  for (std::size_t h = 0; h < kHookCount; ++h)
    if (hooksWithDead_ & (1u << h)) std::erase_if(hooks_[h], [](const Component* c) { return c->stage_ == Stage::Gone; });
  hooksWithDead_ = 0;
  for (TypeList& list : types_)
    if (list.hasDead) CloseUp(list);
  for (Object* o : trimmed_)
    if (!o->removed_) std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->stage_ == Stage::Gone; });
  trimmed_.clear();
  for (Object* o : doomed_) {
    objects_[o->slot_].reset();
    ++deadObjects_;
  }
  doomed_.clear();
  // Close up the lists once half of them is empty slots.
  if (deadObjects_ > 32 && deadObjects_ * 2 > objects_.size()) {
    std::erase(objects_, nullptr);
    for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
    deadObjects_ = 0;
  }
}

}  // namespace engine
