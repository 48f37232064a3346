// A bitmap's pixels in memory a store hands out: kept as they are when they
// move there and back, given back when the bitmap goes, the heap for copies
// and wherever the store has nothing to give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "platform/raster/raster.h"

namespace {

class CCountingStore : public CPixelStore {
 public:
  bool refuse = false;
  std::map<const void*, std::size_t> live;
  int allocations = 0;

  void* Allocate(std::size_t bytes) override {
    if (refuse) return nullptr;
    void* p = std::malloc(bytes);
    live[p] = bytes;
    ++allocations;
    return p;
  }
  bool Owns(const void* p) const override { return live.count(p) != 0; }
  void Free(void* p, std::size_t bytes) override {
    ASSERT_EQ(live.at(p), bytes);
    live.erase(p);
    std::free(p);
  }
};

TEST(PixelStore, PixelsMoveInAndOutAsTheyAreAndGoBackWithTheBitmap) {
  CCountingStore store;
  {
    CBitmap bm;
    ASSERT_TRUE(bm.CreateScreen(5, 3));
    bm.SetRawPixel(4, 2, 0x123456);
    bm.SetStore(&store);
    EXPECT_TRUE(store.Owns(bm.Pixels().data()));
    EXPECT_EQ(bm.RawPixel(4, 2), 0x123456u);
    EXPECT_EQ(bm.RawPixel(0, 0), 0u);

    // Made again at another size, still in the store; the old memory went back.
    ASSERT_TRUE(bm.CreateScreen(7, 2));
    EXPECT_TRUE(store.Owns(bm.Pixels().data()));
    EXPECT_EQ(store.live.size(), 1u);
    bm.SetRawPixel(6, 1, 0xABCDEF);

    // A copy is a heap bitmap of its own.
    CBitmap copy = bm;
    EXPECT_FALSE(store.Owns(copy.Pixels().data()));
    EXPECT_EQ(copy.RawPixel(6, 1), 0xABCDEFu);

    bm.SetStore(nullptr);
    EXPECT_TRUE(store.live.empty());
    EXPECT_EQ(bm.RawPixel(6, 1), 0xABCDEFu);
    bm.SetStore(&store);
  }
  EXPECT_TRUE(store.live.empty()) << "the bitmap gave its memory back";
  EXPECT_EQ(store.allocations, 3);
}

TEST(PixelStore, AStoreWithNothingToGiveLeavesThePixelsOnTheHeap) {
  CCountingStore store;
  store.refuse = true;
  CBitmap bm;
  bm.SetStore(&store);
  ASSERT_TRUE(bm.CreateScreen(4, 4));
  bm.SetRawPixel(3, 3, 0x010203);
  EXPECT_EQ(bm.RawPixel(3, 3), 0x010203u);
  EXPECT_TRUE(store.live.empty());
  bm.DeleteObject();  // heap memory goes to the heap, not to the store
  EXPECT_TRUE(bm.IsEmpty());
}

}  // namespace
