/*
 * Checks SeriesEnvelope against brute-force scans of plain vectors. Sync reads time and value
 * arrays up to a count and tracks the number passed after each pointer as a revision. Query and
 * All then give the extremes of an index range or of the whole series, and Decimate picks the
 * indices to draw for a set of column bounds. Tests build data with small tied values, zeros,
 * negatives and NaN, and sync it either in one call or in steps. They require the same extremes
 * and decimated indices either way, and every column's own characteristic points.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "SeriesEnvelope.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Data {
    std::vector<double> x, y;
};

// Times 0, 1, 2 ...; small whole values so that extremes tie, with zeros, negatives and NaN.
Data RoughData(int n, unsigned seed) {
    std::mt19937 random(seed);
    Data d;
    for (int i = 0; i < n; ++i) {
        d.x.push_back(i);
        const int r = int(random() % 23);
        // r runs from 0 to 22: 0 becomes NaN, and any other r gives the whole value r % 9 - 3,
        // from -3 to 5, so ties, zeros and negatives are frequent.
        d.y.push_back(r == 0 ? NaN : double(r % 9) - 3);
    }
    return d;
}

// Scans [begin, end); every comparison with NaN is false, so NaN never becomes an extreme, and
// only values above zero can become the smallest positive one. Strict comparisons keep the first
// index of a tied value.
SeriesEnvelope::Extremes BruteForce(const std::vector<double>& y, int begin, int end) {
    SeriesEnvelope::Extremes e;
    for (int i = begin; i < end; ++i) {
        const double v = y[std::size_t(i)];
        if (v < e.min)
            e.min = v, e.minIndex = i;
        if (v > e.max)
            e.max = v, e.maxIndex = i;
        if (v > 0 && v < e.minPositive)
            e.minPositive = v, e.minPositiveIndex = i;
    }
    return e;
}

// Indices must match exactly; values are compared only when a minimum was found, because an empty
// range has none to compare.
void ExpectSame(const SeriesEnvelope::Extremes& a, const SeriesEnvelope::Extremes& b) {
    EXPECT_EQ(a.minIndex, b.minIndex);
    EXPECT_EQ(a.maxIndex, b.maxIndex);
    EXPECT_EQ(a.minPositiveIndex, b.minPositiveIndex);
    if (a.minIndex >= 0) {
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.max, b.max);
    }
}

// The same extreme values as a scan; on a tie any index holding the value will do.
void ExpectEquivalent(const SeriesEnvelope::Extremes& e, const SeriesEnvelope::Extremes& scan,
                      const std::vector<double>& y, int begin, int end) {
    // A negative scan index means no value qualified, and the envelope must then report -1;
    // otherwise its index must lie in the range and hold the scanned value.
    const auto check = [&](int index, int scanIndex, double value) {
        if (scanIndex < 0) {
            EXPECT_EQ(index, -1);
            return;
        }
        ASSERT_GE(index, begin);
        ASSERT_LT(index, end);
        EXPECT_EQ(y[std::size_t(index)], value);
    };
    check(e.minIndex, scan.minIndex, scan.min);
    check(e.maxIndex, scan.maxIndex, scan.max);
    check(e.minPositiveIndex, scan.minPositiveIndex, scan.minPositive);
}

std::vector<double> Columns(double lower, double upper, int columns) {
    std::vector<double> bounds;
    // Gives columns + 1 evenly spaced bounds; for example Columns(0, 10, 2) gives 0, 5 and 10.
    for (int c = 0; c <= columns; ++c)
        bounds.push_back(lower + (upper - lower) * c / columns);
    return bounds;
}

} // namespace

TEST(SeriesEnvelope, RangeExtremesMatchAScanOfThePoints) {
    std::mt19937 random(3);
    // The sizes include counts just below, at and just above 16, 256 and 4096, as well as empty
    // and single-point series.
    for (int n : {0, 1, 15, 16, 17, 255, 256, 257, 4097, 70'000}) {
        SCOPED_TRACE(n);
        const Data d = RoughData(n, unsigned(n));
        SeriesEnvelope envelope;
        envelope.Sync(d.x.data(), 1, d.y.data(), 1, n);
        ExpectEquivalent(envelope.Query(d.y.data(), 0, n), BruteForce(d.y, 0, n), d.y, 0, n);
        ExpectEquivalent(envelope.All(), BruteForce(d.y, 0, n), d.y, 0, n);
        for (int trial = 0; trial < 300 && n > 0; ++trial) {
            // Both ends are drawn from 0 to n inclusive, so empty ranges with a == b and the full
            // range both occur.
            int a = int(random() % unsigned(n + 1));
            int b = int(random() % unsigned(n + 1));
            if (a > b)
                std::swap(a, b);
            SCOPED_TRACE(testing::Message() << "[" << a << ", " << b << ")");
            ExpectEquivalent(envelope.Query(d.y.data(), a, b), BruteForce(d.y, a, b), d.y, a, b);
        }
    }
}

TEST(SeriesEnvelope, AppendingInStepsGivesTheSamePyramidAsBuildingAtOnce) {
    const int n = 300'000;
    const Data d = RoughData(n, 11);
    SeriesEnvelope stepwise;
    std::mt19937 random(5);
    for (int count = 0; count < n;) {
        // Each Sync extends the count by 1 to 40 samples, so the stepwise envelope is built from
        // many uneven appends.
        count = std::min(n, count + 1 + int(random() % 40));
        stepwise.Sync(d.x.data(), 1, d.y.data(), 1, count);
    }
    SeriesEnvelope atOnce;
    atOnce.Sync(d.x.data(), 1, d.y.data(), 1, n);
    for (int trial = 0; trial < 200; ++trial) {
        int a = int(random() % unsigned(n));
        int b = int(random() % unsigned(n));
        if (a > b)
            std::swap(a, b);
        ExpectSame(stepwise.Query(d.y.data(), a, b), atOnce.Query(d.y.data(), a, b));
    }
    // Both the linear and the positive-only decimation must pick the same indices from the two
    // envelopes.
    for (bool positiveOnly : {false, true}) {
        std::vector<int> a, b;
        stepwise.Decimate(d.x.data(), d.y.data(), Columns(1000, 250'000, 700), positiveOnly, a);
        atOnce.Decimate(d.x.data(), d.y.data(), Columns(1000, 250'000, 700), positiveOnly, b);
        EXPECT_EQ(a, b);
    }
}

TEST(SeriesEnvelope, AChangedVectorIsReadAgainFromTheStart) {
    Data d = RoughData(1000, 2);
    SeriesEnvelope envelope;
    envelope.Sync(d.x.data(), 1, d.y.data(), 1, 1000);
    d.y[10] = 100;
    // Same revision: the envelope trusts what it has seen.
    envelope.Sync(d.x.data(), 1, d.y.data(), 1, 1000);
    EXPECT_NE(envelope.All().max, 100);
    // Raising the value revision to 2 makes the envelope read the values again, so the new maximum
    // at index 10 appears.
    envelope.Sync(d.x.data(), 1, d.y.data(), 2, 1000);
    EXPECT_EQ(envelope.All().max, 100);
    EXPECT_EQ(envelope.All().maxIndex, 10);
    // A smaller count, even with an unchanged revision, shrinks the envelope to one sample.
    envelope.Sync(d.x.data(), 1, d.y.data(), 2, 1);
    EXPECT_EQ(envelope.Count(), 1);
}

TEST(SeriesEnvelope, EveryColumnKeepsItsFirstLastMinimumAndMaximum) {
    struct Case {
        const char* name;
        double level; // the noise is centred here
        double spike; // one point far above the rest
        double dip;   // one point far below the rest
    };
    const Case cases[] = {
        {"positive", 20, 500, -500},
        // On a linear axis a column's maximum counts even when nothing in it is above zero.
        {"all negative", -800, -1, -1500},
    };
    const int n = 1'000'000;
    const int columns = 640;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(1);
        std::normal_distribution<double> noise(0, 1);
        Data d;
        for (int i = 0; i < n; ++i) {
            d.x.push_back(i * 0.5);
            d.y.push_back(c.level + noise(random));
        }
        const int spike = 612'345;
        const int dip = 77;
        d.y[spike] = c.spike;
        d.y[dip] = c.dip;
        SeriesEnvelope envelope;
        envelope.Sync(d.x.data(), 1, d.y.data(), 1, n);
        // The bounds run from the first time to the last, 0 to 499999.5, across 640 columns.
        const std::vector<double> bounds = Columns(0, (n - 1) * 0.5, columns);
        std::vector<int> drawn;
        envelope.Decimate(d.x.data(), d.y.data(), bounds, false, drawn);

        // At most four points per column plus two outside the view, which is 2562 here.
        EXPECT_LE(drawn.size(), std::size_t(4 * columns + 2));
        EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end()));
        const auto isDrawn = [&drawn](int index) {
            return std::find(drawn.begin(), drawn.end(), index) != drawn.end();
        };
        EXPECT_TRUE(isDrawn(spike));
        EXPECT_TRUE(isDrawn(dip));
        // Each column's own extremes, not just the global ones.
        for (int col = 0; col < columns; col += 37) {
            // A column holds the samples whose times lie in [bounds[col], bounds[col + 1]), found
            // by lower_bound.
            const int begin = int(std::lower_bound(d.x.begin(), d.x.end(), bounds[col]) - d.x.begin());
            const int end = int(std::lower_bound(d.x.begin(), d.x.end(), bounds[col + 1]) - d.x.begin());
            const SeriesEnvelope::Extremes e = BruteForce(d.y, begin, end);
            for (int wanted : {begin, end - 1, e.minIndex, e.maxIndex})
                EXPECT_TRUE(isDrawn(wanted)) << "column " << col << ", index " << wanted;
        }
    }
}

TEST(SeriesEnvelope, AVisibleRangeWithFewPointsKeepsThemAllAndTheNeighboursOutside) {
    Data d;
    for (int i = 0; i < 100'000; ++i) {
        d.x.push_back(i);
        d.y.push_back(i % 7);
    }
    SeriesEnvelope envelope;
    envelope.Sync(d.x.data(), 1, d.y.data(), 1, 100'000);
    std::vector<int> drawn;
    // Bounds 500.5 to 600.5 enclose times 501 to 600. With 800 columns for 100 points every point
    // is kept, plus 500 and 601 just outside, 102 indices in all.
    envelope.Decimate(d.x.data(), d.y.data(), Columns(500.5, 600.5, 800), false, drawn);
    std::vector<int> expected;
    for (int i = 500; i <= 601; ++i)
        expected.push_back(i);
    EXPECT_EQ(drawn, expected);
}

TEST(SeriesEnvelope, OnALogAxisTheColumnMinimumIsTheSmallestPositiveValue) {
    Data d;
    for (int i = 0; i < 10'000; ++i) {
        d.x.push_back(i);
        // Every third value is zero and the others lie from 1e-10 to 5e-10. 5000 is not a multiple
        // of 3, so index 5000 set to 1e-14 is the single smallest positive value.
        d.y.push_back(i % 3 == 0 ? 0.0 : 1e-10 * (1 + i % 5));
    }
    d.y[5000] = 1e-14;
    SeriesEnvelope envelope;
    envelope.Sync(d.x.data(), 1, d.y.data(), 1, 10'000);
    // All reports the true minimum 0, while minPositive skips the zeros.
    EXPECT_EQ(envelope.All().min, 0);
    EXPECT_EQ(envelope.All().minPositive, 1e-14);
    std::vector<int> drawn;
    envelope.Decimate(d.x.data(), d.y.data(), Columns(0, 9999, 20), true, drawn);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 5000), drawn.end());
    // A zero is drawn (as a gap) only where it opens or closes a column.
    const std::vector<double> bounds = Columns(0, 9999, 20);
    std::vector<int> edges;
    for (std::size_t c = 0; c + 1 < bounds.size(); ++c) {
        const int begin = int(std::lower_bound(d.x.begin(), d.x.end(), bounds[c]) - d.x.begin());
        // lower_bound at the final bound 9999 would leave out the last sample, so the last column
        // ends at the count.
        const int end = c + 2 == bounds.size()
                            ? 10'000
                            : int(std::lower_bound(d.x.begin(), d.x.end(), bounds[c + 1]) - d.x.begin());
        edges.push_back(begin);
        edges.push_back(end - 1);
    }
    for (int i : drawn) {
        if (!(d.y[std::size_t(i)] > 0)) {
            EXPECT_NE(std::find(edges.begin(), edges.end(), i), edges.end()) << i;
        }
    }
}

TEST(SeriesEnvelope, TimeOutOfOrderFallsBackToAScanAndStillKeepsTheSpike) {
    Data d;
    std::mt19937 random(9);
    for (int i = 0; i < 50'000; ++i) {
        // Times are random whole numbers below 100000, so the series is not sorted by time.
        d.x.push_back(double(random() % 100'000));
        d.y.push_back(1);
    }
    d.y[123] = 42;
    SeriesEnvelope envelope;
    envelope.Sync(d.x.data(), 1, d.y.data(), 1, 50'000);
    EXPECT_FALSE(envelope.XSorted());
    std::vector<int> drawn;
    envelope.Decimate(d.x.data(), d.y.data(), Columns(0, 100'000, 300), false, drawn);
    EXPECT_LE(drawn.size(), 4u * 300);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), 123), drawn.end());
    // The output must be ordered by time, even though the indices themselves are not.
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(),
                               [&d](int a, int b) { return d.x[std::size_t(a)] < d.x[std::size_t(b)]; }));
}
