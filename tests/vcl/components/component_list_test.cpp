#include "vcl/component_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using List = vcl::TComponentList<int>;

void ExpectSame(const List& list, const std::vector<int*>& model) {
    ASSERT_EQ(list.Size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << i;
}

// Against a plain vector: appends and removals at the front, the back, next to the previous
// removal and anywhere, in the mixes that teardown and bulk deletion produce.
TEST(ComponentList, BehavesAsAnOrderedVector) {
    std::vector<int> storage(1200);
    enum Pattern { kFront, kBack, kRandom, kMixed };
    for (const Pattern pattern : {kFront, kBack, kRandom, kMixed}) {
        SCOPED_TRACE(pattern);
        std::mt19937 random(7u + static_cast<unsigned>(pattern));
        List list;
        std::vector<int*> model;
        std::size_t next = 0;
        for (int step = 0; step < 2400; ++step) {
            const bool append = model.empty() || (random() % 3 != 0 && next < storage.size());
            if (append) {
                list.Append(&storage[next]);
                model.push_back(&storage[next++]);
                continue;
            }
            std::size_t at = 0;
            switch (pattern) {
                case kFront:
                    at = 0;
                    break;
                case kBack:
                    at = model.size() - 1;
                    break;
                case kRandom:
                    at = random() % model.size();
                    break;
                case kMixed:
                    at = (step % 2 == 0) ? 0 : random() % model.size();
                    break;
            }
            ASSERT_EQ(list.Find(model[at]), at);
            list.Erase(at);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            if (step % 50 == 0) ExpectSame(list, model);
        }
        ExpectSame(list, model);
        for (int& absent : storage) {
            if (std::find(model.begin(), model.end(), &absent) == model.end()) {
                ASSERT_EQ(list.Find(&absent), List::npos);
            }
        }
    }
}

TEST(ComponentList, EmptiedAndClearedSlots) {
    int a = 0, b = 0;
    List list;
    EXPECT_EQ(list.Find(&a), List::npos);
    list.Append(&a);
    list.Append(&b);
    list.Slot(0) = nullptr;  // a teardown clears a slot; the index stays
    EXPECT_EQ(list.Find(&a), List::npos);
    EXPECT_EQ(list.Find(&b), 1u);
    list.Erase(1);
    list.Erase(0);
    EXPECT_TRUE(list.Empty());
    list.Append(&b);
    EXPECT_EQ(list[0], &b);
}

}  // namespace
