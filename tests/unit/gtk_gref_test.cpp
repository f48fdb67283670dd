// The owning handles of the GTK backend: for GObject references, adopt, ref and
// ref_sink each end with exactly the references they should, and copies and moves
// keep count; a boxed value is released once, however its handle ends.
#include "gref.hpp"

#include <gtest/gtest.h>

namespace {

using shell::gtk::GBytesPtr;
using shell::gtk::GRef;

struct Watch {
  GObject* object;
  bool finalized = false;
  explicit Watch(GObject* o) : object(o) {
    g_object_weak_ref(o, [](gpointer data, GObject*) { static_cast<Watch*>(data)->finalized = true; }, this);
  }
  guint refs() const { return finalized ? 0 : object->ref_count; }
};

TEST(GRef, AdoptTakesOverTheCallersReference) {
  GObject* o = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  Watch w(o);
  {
    auto r = GRef<GObject>::adopt(o);
    EXPECT_EQ(w.refs(), 1u);
  }
  EXPECT_TRUE(w.finalized);
}

TEST(GRef, RefAddsOneAndGivesItBack) {
  GObject* o = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  Watch w(o);
  {
    auto r = GRef<GObject>::ref(o);
    EXPECT_EQ(w.refs(), 2u);
    GRef<GObject> copy = r;
    EXPECT_EQ(w.refs(), 3u);
    GRef<GObject> moved = std::move(copy);
    EXPECT_EQ(w.refs(), 3u);
    EXPECT_FALSE(copy);
    moved = GRef<GObject>();
    EXPECT_EQ(w.refs(), 2u);
  }
  EXPECT_EQ(w.refs(), 1u);
  g_object_unref(o);  // the test's own reference
  EXPECT_TRUE(w.finalized);
}

TEST(GRef, RefSinkOwnsAFloatingObjectWithoutALeak) {
  GObject* o = G_OBJECT(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr));
  Watch w(o);
  ASSERT_TRUE(g_object_is_floating(o));
  {
    auto r = GRef<GObject>::ref_sink(o);
    EXPECT_FALSE(g_object_is_floating(o));
    EXPECT_EQ(w.refs(), 1u);
  }
  EXPECT_TRUE(w.finalized);
}

TEST(GRef, SelfAssignmentKeepsTheObject) {
  auto r = GRef<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
  Watch w(r.get());
  auto& same = r;
  r = same;
  EXPECT_EQ(w.refs(), 1u);
  EXPECT_TRUE(r);
}

TEST(GBoxed, ReleasesItsValueOnceHoweverItsHandleEnds) {
  int released = 0;
  auto make = [&released] {
    return g_bytes_new_with_free_func("x", 1, [](gpointer count) { ++*static_cast<int*>(count); }, &released);
  };
  {
    GBytesPtr first(make());
    GBytesPtr moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(released, 0);
    moved = GBytesPtr(make());  // the first value goes
    EXPECT_EQ(released, 1);
    *moved.put() = make();  // as an out-parameter fills it: the second goes
    EXPECT_EQ(released, 2);
    GBytes* kept = GBytesPtr(make()).release();
    EXPECT_EQ(released, 2);
    g_bytes_unref(kept);
    EXPECT_EQ(released, 3);
  }
  EXPECT_EQ(released, 4);
}

}  // namespace
