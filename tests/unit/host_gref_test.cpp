// The one owning handle for GObject references: adopt, ref and ref_sink each
// end with exactly the references they should, and copies and moves keep count.
#include "gref.hpp"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
