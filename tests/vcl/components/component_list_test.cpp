/*
 * Tests an ordered list of pointers that can also find the index of an entry. One test runs long
 * seeded mixes of appends and removals against a plain vector and compares the two as it goes. The
 * others cover slots set to null and a teardown in which destructors change the list while it is
 * being walked. The list holds pointers without owning them, and entries are freed only through
 * DestroyEach or by the test itself.
 */
#include "vcl/component_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using List = vcl::TComponentList<int>;

// The size is asserted first so that the loop cannot index past the end of the list. A failed
// ASSERT returns from this helper only, and the caller goes on.
void ExpectSame(const List& list, const std::vector<int*>& model) {
    ASSERT_EQ(list.Size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(list[i], model[i]) << i;
}

// Against a plain vector: appends and removals at the front, the back, next to the previous
// removal and anywhere, in the mixes that teardown and bulk deletion produce.
TEST(ComponentList, BehavesAsAnOrderedVector) {
    // The ints serve as distinct addresses and their values are not used. The vector must not
    // grow, since that would move them and leave the list with dangling pointers.
    std::vector<int> storage(1200);
    enum Pattern { kFront, kBack, kRandom, kMixed };
    for (const Pattern pattern : {kFront, kBack, kRandom, kMixed}) {
        SCOPED_TRACE(pattern);
        // A fixed seed for each pattern makes a failure repeatable: kFront uses 7, kMixed uses 10.
        std::mt19937 random(7u + static_cast<unsigned>(pattern));
        List list;
        std::vector<int*> model;
        std::size_t next = 0;
        for (int step = 0; step < 2400; ++step) {
            // Appends about two times in three until storage runs out, then removes. An empty
            // model with all 1200 items used would take 1200 appends and 1200 removals, which is
            // all 2400 steps, so next never indexes past storage.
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
        // Covers items that were removed as well as items never appended. A stale index entry for
        // a removed pointer would show up here.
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
    // A cleared slot still counts as an entry and has to be erased like the others before the list
    // is empty.
    list.Erase(0);
    EXPECT_TRUE(list.Empty());
    list.Append(&b);
    EXPECT_EQ(list[0], &b);
}

// Teardown as owners and parents do it: a destructor that frees a later sibling, one that adds
// an entry, and an entry already being destroyed elsewhere.
struct Node;
using NodeList = vcl::TComponentList<Node>;
struct Node {
    int id;
    std::vector<int>& destroyed;
    std::function<void()> onDestroy;
    ~Node() {
        // The id is recorded before onDestroy runs, so a node that frees another appears ahead of
        // it: 0, then 2.
        destroyed.push_back(id);
        if (onDestroy) onDestroy();
    }
};

TEST(ComponentList, DestroyEachClearsTheSlotBeforeTheDestructorRuns) {
    std::vector<int> destroyed;
    std::vector<int> detached;
    NodeList list;
    for (int id = 0; id < 3; ++id) list.Append(new Node{id, destroyed, {}});
    const std::unique_ptr<Node> dying(new Node{3, destroyed, {}});  // freed after the list
    list.Append(dying.get());
    list[0]->onDestroy = [&] {
        const std::size_t at = list.Find(list[2]);
        ASSERT_EQ(at, 2u);
        // The slot is set to null before the delete, so the walk finds nothing at index 2 and does
        // not free the node again.
        delete std::exchange(list.Slot(at), nullptr);
    };
    list[1]->onDestroy = [&] {
        EXPECT_EQ(list[1], nullptr) << "the slot is cleared first";
        list.Append(new Node{9, destroyed, {}});
    };
    // The callback sees a node before it is freed, and returning false drops the entry without
    // deleting it. Node 0 frees node 2, so slot 2 is null and gets no call. Node 1 appends node 9,
    // which the walk still reaches. Node 3 is reported but not destroyed, which gives 0, 1, 3, 9
    // detached and 0, 2, 1, 9 destroyed.
    list.DestroyEach([&](Node* node) {
        detached.push_back(node->id);
        return node->id != 3;
    });
    EXPECT_EQ(detached, (std::vector<int>{0, 1, 3, 9}));
    EXPECT_EQ(destroyed, (std::vector<int>{0, 2, 1, 9}));
    EXPECT_TRUE(list.Empty());
}

}  // namespace
