/*
 * Tests TRtDoubleVector, a growable array of doubles. Add returns the new index, Value and
 * SetValue throw ERtVectorError outside the values, and Delete ignores indexes out of range,
 * emitting Changed once for each value it removes. A long random run is compared with a
 * std::vector, and further tests check that capacity grows in multiples of the increment with few
 * reallocations, shrinks again after deletion and Clear, and that Revision changes on every change
 * except an append.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "RtDoubleVector.h"

namespace {

// Reads through Value, which checks bounds, so a wrong Count throws instead of reading past the
// values.
std::vector<double> Contents(const TRtDoubleVector& v) {
    std::vector<double> values;
    for (int i = 0; i < v.Count(); ++i)
        values.push_back(v.Value(i));
    return values;
}

void Fill(TRtDoubleVector& v, const std::vector<double>& values) {
    for (double value : values)
        v.Add(value);
}

} // namespace

TEST(DoubleVector, AddReturnsTheNewIndexAndKeepsOrder) {
    TRtDoubleVector v;
    EXPECT_EQ(v.Add(1.5), 0);
    EXPECT_EQ(v.Add(-2), 1);
    EXPECT_EQ(v.Add(0), 2);
    EXPECT_EQ(v.Count(), 3);
    EXPECT_EQ(Contents(v), (std::vector<double>{1.5, -2, 0}));
    EXPECT_EQ(v[1], -2);
}

TEST(DoubleVector, ValueOutsideTheValuesRaises) {
    TRtDoubleVector v;
    EXPECT_THROW(v.Value(0), ERtVectorError);
    v.Add(1);
    EXPECT_THROW(v.Value(1), ERtVectorError);
    EXPECT_THROW(v.Value(-1), ERtVectorError);
    EXPECT_THROW(v.SetValue(1, 0), ERtVectorError);
}

TEST(DoubleVector, DeleteRemovesOneValueAndMovesTheLaterOnesDown) {
    struct Case {
        const char* name;
        int index;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"first", 0, {20, 30, 40, 50}},
        {"middle", 2, {10, 20, 40, 50}},
        {"second to last", 3, {10, 20, 30, 50}},
        {"last", 4, {10, 20, 30, 40}},
        {"one past the end", 5, {10, 20, 30, 40, 50}},
        {"far past the end", 1000, {10, 20, 30, 40, 50}},
        {"negative", -1, {10, 20, 30, 40, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRtDoubleVector v;
        Fill(v, {10, 20, 30, 40, 50});
        int changes = 0;
        // Counts Changed signals so the test sees whether Delete reported a removal.
        QObject::connect(&v, &TRtDoubleVector::Changed, [&changes] { ++changes; });
        v.Delete(c.index, true);
        EXPECT_EQ(Contents(v), c.expected);
        // Out-of-range deletes leave all five values and emit nothing; every other delete emits
        // exactly once.
        EXPECT_EQ(changes, c.expected.size() == 5 ? 0 : 1);
    }
}

TEST(DoubleVector, RepeatedDeleteOfTheOldestLeavesTheNewestThenAppendsAfterIt) {
    TRtDoubleVector v;
    const int n = 5000;
    for (int i = 0; i < n; ++i)
        v.Add(i);
    for (int i = 0; i < n - 1; ++i)
        v.Delete(0, true);
    ASSERT_EQ(v.Count(), 1);
    EXPECT_EQ(v.Value(0), n - 1);
    v.Add(-1);
    EXPECT_EQ(Contents(v), (std::vector<double>{n - 1, -1}));
    v.Delete(0, true);
    v.Delete(0, true);
    EXPECT_EQ(v.Count(), 0);
    // Delete on an empty vector is a no-op and leaves the count at zero.
    v.Delete(0, true);
    EXPECT_EQ(v.Count(), 0);
}

TEST(DoubleVector, BehavesLikeAPlainArrayUnderMixedOperations) {
    // Front deletions move a start offset and storage is compacted or shrunk later: compare with a
    // plain array through every kind of change.
    std::mt19937 random(7);
    TRtDoubleVector v;
    std::vector<double> model;
    for (int step = 0; step < 60000; ++step) {
        // About 55% appends, 25% Delete(0, false), 17% deletes at a random index and 2%
        // overwrites; the rest clears, but only on steps divisible by 7.
        const int op = int(random() % 100);
        if (op < 55) {
            const double value = step * 0.5;
            EXPECT_EQ(v.Add(value), int(model.size()));
            model.push_back(value);
        } else if (op < 80) {
            v.Delete(0, false);
            if (!model.empty())
                model.erase(model.begin());
        } else if (op < 97) {
            // random() % (size + 3) gives 0 to size + 2, so the index runs from -1 to size + 1,
            // one before and two past the values.
            const int index = int(random() % (model.size() + 3)) - 1;
            v.Delete(index, true);
            if (index >= 0 && index < int(model.size()))
                model.erase(model.begin() + index);
        } else if (op < 99 && !model.empty()) {
            const int index = int(random() % model.size());
            v.SetValue(index, -step);
            model[std::size_t(index)] = -step;
        } else if (step % 7 == 0) {
            v.Clear();
            model.clear();
        }
        ASSERT_EQ(v.Count(), int(model.size())) << "step " << step;
    }
    EXPECT_EQ(Contents(v), model);
}

TEST(DoubleVector, StorageStartsAtCapacityAndGrowsGeometricallyInWholeIncrements) {
    TRtDoubleVector v;
    v.SetCapacity(128);
    v.SetIncrement(128);
    EXPECT_EQ(v.Capacity(), 128);
    std::set<int> capacities;
    // 1.2 million appends from 128 with increment 128; every capacity reached is collected.
    for (int i = 0; i < 1'200'000; ++i) {
        v.Add(i);
        capacities.insert(v.Capacity());
    }
    for (int capacity : capacities)
        EXPECT_EQ(capacity % 128, 0) << capacity;
    // A growth by a fixed 128 would reallocate about 9,400 times.
    EXPECT_LT(capacities.size(), 40u);
    EXPECT_EQ(v.Value(1'199'999), 1'199'999);
}

TEST(DoubleVector, ClearingGivesMemoryBack) {
    TRtDoubleVector v;
    for (int i = 0; i < 100'000; ++i)
        v.Add(i);
    for (int i = 0; i < 100'000 - 1; ++i)
        v.Delete(0, true);
    // After deleting all but one of 100,000 values, capacity must have shrunk to 256 or less.
    EXPECT_LE(v.Capacity(), 256);
    v.Clear();
    // Clear sets the capacity back to 128.
    EXPECT_EQ(v.Capacity(), 128);
}

// An append keeps the revision, an actual delete or an overwrite changes it, and an out-of-range
// delete keeps it.
TEST(DoubleVector, RevisionChangesWithEveryChangeButAnAppend) {
    TRtDoubleVector v;
    Fill(v, {1, 2, 3});
    const auto appended = v.Revision();
    v.Add(4);
    EXPECT_EQ(v.Revision(), appended);
    v.Delete(0, true);
    const auto deleted = v.Revision();
    EXPECT_NE(deleted, appended);
    v.Delete(99, true);
    EXPECT_EQ(v.Revision(), deleted);
    v.SetValue(0, 9);
    EXPECT_NE(v.Revision(), deleted);
}
