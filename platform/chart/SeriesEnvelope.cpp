/*
 * Keeps a pyramid of Y extremes for one series and uses it to choose the few indices worth drawing
 * in each pixel column. Sync either appends the points added since the last call, with Append
 * completing blocks level by level, or resets and rebuilds; both leave the same complete blocks.
 * For sorted X, Decimate turns the column bounds into index ranges through ColumnStarts and
 * SeekForward, then asks Query about each wide column. Unsorted X falls back to one binning pass.
 * Query and Decimate index the y passed in up to count_, so it must be the array the pyramid was
 * synced against.
 */
#include "SeriesEnvelope.h"

#include <algorithm>
#include <cmath>

namespace {

// The first index in [begin, end) whose X is not below key. Time is nearly evenly spaced: start where
// interpolation puts the key and gallop from there, so the probes stay within a few cache lines.
int SeekForward(const double* x, int begin, int end, double key) {
    // Returns begin at once for an empty range or when x[begin] already reaches key; a NaN
    // x[begin] also lands here, since the comparison fails.
    if (begin >= end || !(x[begin] < key))
        return begin;
    const double span = x[end - 1] - x[begin];
    int guess = begin;
    // The guess interpolates linearly and is capped at end - 1. With x[begin] = 0, x[end - 1] =
    // 100, begin = 0, end = 101 and key 37, it probes index 37 first. A zero or NaN span leaves
    // the guess at begin.
    if (span > 0)
        guess = begin + int(std::min(1.0, (key - x[begin]) / span) * (end - 1 - begin));
    if (x[guess] < key) {
        int low = guess + 1; // everything before low is below key
        int high = low;
        // Gallops forward in windows of 1, 2, 4 and so on past low, until a point reaches key or
        // the end is hit. The answer then lies in [low, min(high, end)], and lower_bound returns
        // that upper limit itself when nothing before it qualifies.
        for (int step = 1; high < end && x[high] < key; step *= 2) {
            low = high + 1;
            high = low + step;
        }
        return int(std::lower_bound(x + low, x + std::min(high, end), key) - x);
    }
    // Here guess > begin, because x[begin] < key <= x[guess]. The window grows backward by
    // doubling steps until a point below key or begin is reached, and lower_bound finishes inside
    // [max(low, begin), high).
    int high = guess; // x[high] >= key, x[begin] < key
    int low = high - 1;
    for (int step = 2; low > begin && !(x[low] < key); step *= 2) {
        high = low;
        low = high - step;
    }
    return int(std::lower_bound(x + std::max(low, begin), x + high, key) - x);
}

} // namespace

// Strict comparisons: the first extreme met wins a tie, and NaN (or an empty block's infinities)
// never wins. Blocks are always combined in the same order, so the pyramid is the same however it
// was built.
inline void SeriesEnvelope::CombineValue(Extremes& into, double value, int index) {
    if (value < into.min) {
        into.min = value;
        into.minIndex = index;
    }
    if (value > into.max) {
        into.max = value;
        into.maxIndex = index;
    }
    // Only values above zero compete for minPositive, so a block without any positive value keeps
    // index -1 there.
    if (value > 0 && value < into.minPositive) {
        into.minPositive = value;
        into.minPositiveIndex = index;
    }
}

inline void SeriesEnvelope::Combine(Extremes& into, const Block& block) {
    if (block.min < into.min) {
        into.min = block.min;
        into.minIndex = block.minIndex;
    }
    if (block.max > into.max) {
        into.max = block.max;
        into.maxIndex = block.maxIndex;
    }
    if (block.minPositive < into.minPositive) {
        into.minPositive = block.minPositive;
        into.minPositiveIndex = block.minPositiveIndex;
    }
}

SeriesEnvelope::Block SeriesEnvelope::ToBlock(const Extremes& e) {
    return Block{e.min, e.max, e.minPositive, e.minIndex, e.maxIndex, e.minPositiveIndex};
}

// Clearing synced_ makes the next Sync rebuild, whatever the revisions are.
void SeriesEnvelope::Reset() {
    levels_.clear();
    count_ = 0;
    synced_ = false;
    xSorted_ = true;
    xMin_ = std::numeric_limits<double>::infinity();
    xMax_ = -std::numeric_limits<double>::infinity();
    all_ = Extremes{};
}

void SeriesEnvelope::Sync(const double* x, std::uint64_t xRevision, const double* y, std::uint64_t yRevision,
                          int count) {
    // Fast path: only the indices count_ to count - 1 are appended, one by one in order; an equal
    // count appends nothing.
    if (synced_ && xRevision == xRevision_ && yRevision == yRevision_ && count >= count_) {
        for (int i = count_; i < count; ++i)
            Append(x, y, i);
        return;
    }
    // Any revision change or a shorter count rebuilds from scratch; the revisions are stored only
    // after the rebuild.
    Reset();
    Rebuild(x, y, count);
    synced_ = true;
    xRevision_ = xRevision;
    yRevision_ = yRevision;
}

void SeriesEnvelope::AddX(const double* x, int index) {
    const double value = x[index];
    // Equal X keeps the order sorted. NaN in this point or the previous one, or a decrease, clears
    // xSorted_ until the next Reset.
    if (std::isnan(value) || (index > 0 && !(value >= x[index - 1])))
        xSorted_ = false;
    // NaN fails both comparisons and never moves the X range.
    if (value < xMin_)
        xMin_ = value;
    if (value > xMax_)
        xMax_ = value;
}

void SeriesEnvelope::Append(const double* x, const double* y, int index) {
    AddX(x, index);
    CombineValue(all_, y[index], index);
    // count_ follows the index, so calls must come with consecutive indices from count_ upward.
    count_ = index + 1;
    // Blocks form only when a multiple of Fanout is reached. At count_ 16 the first level-0 block
    // appears; at 256 the sixteenth one also completes the first level-1 block. The trailing
    // partial block lives only in all_ and in y.
    if (count_ % Fanout != 0)
        return;
    // A block of Fanout points is complete; it may complete blocks further up.
    Extremes e;
    // The new block is rebuilt from its Fanout raw points rather than kept up to date on each
    // append.
    for (int i = count_ - Fanout; i < count_; ++i)
        CombineValue(e, y[i], i);
    std::size_t level = 0;
    for (;;) {
        if (levels_.size() <= level)
            levels_.emplace_back();
        std::vector<Block>& blocks = levels_[level];
        blocks.push_back(ToBlock(e));
        // Climbs for as long as each level's block count also becomes a multiple of Fanout.
        if (blocks.size() % Fanout != 0)
            return;
        e = Extremes{};
        for (std::size_t i = blocks.size() - Fanout; i < blocks.size(); ++i)
            Combine(e, blocks[i]);
        ++level;
    }
}

// Expects the empty state that Reset leaves, since it adds to levels_ and all_.
void SeriesEnvelope::Rebuild(const double* x, const double* y, int count) {
    count_ = count;
    for (int i = 0; i < count; ++i) {
        AddX(x, i);
        CombineValue(all_, y[i], i);
    }
    // Level by level over complete blocks only, as the appends leave them.
    std::vector<Block> blocks;
    // Complete blocks only: with count 600 there are 37 level-0 blocks covering 592 points, and
    // the last 8 points belong to no block.
    blocks.reserve(std::size_t(count / Fanout));
    for (int first = 0; first + Fanout <= count; first += Fanout) {
        Extremes e;
        for (int i = first; i < first + Fanout; ++i)
            CombineValue(e, y[i], i);
        blocks.push_back(ToBlock(e));
    }
    // Each pass keeps the current level and groups its complete runs of Fanout into the next. It
    // stops when a level comes out empty, so the top level holds 1 to 15 blocks, as Append leaves
    // it. With 37 level-0 blocks the pyramid has two levels, the upper one with 2 blocks.
    while (!blocks.empty()) {
        std::vector<Block> upper;
        upper.reserve(blocks.size() / Fanout);
        for (std::size_t first = 0; first + Fanout <= blocks.size(); first += Fanout) {
            Extremes e;
            for (std::size_t i = first; i < first + Fanout; ++i)
                Combine(e, blocks[i]);
            upper.push_back(ToBlock(e));
        }
        levels_.push_back(std::move(blocks));
        blocks = std::move(upper);
    }
}

SeriesEnvelope::Extremes SeriesEnvelope::Query(const double* y, int begin, int end) const {
    Extremes e;
    // Indices are clamped to the points counted, not to the length of y.
    begin = std::max(begin, 0);
    end = std::min(end, count_);
    // The ragged ends of the range from the points, the rest from ever coarser blocks.
    while (begin < end && begin % Fanout != 0)
        CombineValue(e, y[begin], begin), ++begin;
    while (begin < end && end % Fanout != 0)
        --end, CombineValue(e, y[end], end);
    // After trimming, begin and end are multiples of Fanout no greater than count_, so every
    // level-0 block they span is complete, and the same holds level by level. With fewer than
    // Fanout points the trimming alone empties the range and levels_ is never read. Over 300 or
    // more points, [5, 300) takes points 5 to 15 and 288 to 299 singly, then level-0 blocks 1 to
    // 17, and ends.
    begin /= Fanout;
    end /= Fanout;
    for (std::size_t level = 0; begin < end; ++level) {
        const std::vector<Block>& blocks = levels_[level];
        // The top level has no coarser blocks, so the rest of its range is combined block by
        // block.
        if (level + 1 == levels_.size()) {
            for (int i = begin; i < end; ++i)
                Combine(e, blocks[std::size_t(i)]);
            break;
        }
        while (begin < end && begin % Fanout != 0)
            Combine(e, blocks[std::size_t(begin++)]);
        while (begin < end && end % Fanout != 0)
            Combine(e, blocks[std::size_t(--end)]);
        begin /= Fanout;
        end /= Fanout;
    }
    return e;
}

void SeriesEnvelope::EmitColumn(const double* y, int begin, int end, bool positiveOnly,
                                std::vector<int>& indices) const {
    const Extremes e = Query(y, begin, end);
    // There are four candidates: the column's first and last point, its minimum (or smallest
    // positive value) and its maximum. The maximum is dropped when positiveOnly finds no positive
    // value. Sorting puts them in index order, which is X order here, and -1 and repeats are
    // skipped. For [100, 200) with the minimum at 150 and the maximum at 120, the output is 100,
    // 120, 150, 199.
    int picked[4] = {begin, end - 1, positiveOnly ? e.minPositiveIndex : e.minIndex,
                     (!positiveOnly || e.max > 0) ? e.maxIndex : -1};
    std::sort(std::begin(picked), std::end(picked));
    int last = -1;
    for (int index : picked)
        if (index >= 0 && index != last)
            indices.push_back(last = index);
}

void SeriesEnvelope::PrefetchEdge(const double* y, int index) const {
    // Each column's query starts with cache misses at its far edge, a few kilobytes beyond the last
    // one; ask for the lines a column ahead. The query walks back from the edge at every level.
    if (index <= 0 || index > count_)
        return;
    __builtin_prefetch(y + index - 1);
    __builtin_prefetch(y + index - 9);
    // At level k the edge falls in block index / Fanout^(k+1). Every second one of the Fanout
    // blocks before it is prefetched, among those the query's backward trimming reads.
    int at = index / Fanout;
    for (std::size_t level = 0; level < levels_.size() && at > 0; ++level, at /= Fanout) {
        const Block* blocks = levels_[level].data();
        const int last = std::min(at, int(levels_[level].size())) - 1;
        for (int back = 0; back < Fanout && last - back >= 0; back += 2)
            __builtin_prefetch(blocks + last - back);
    }
}

void SeriesEnvelope::ColumnStarts(const double* x, int count, const std::vector<double>& bounds,
                                  std::vector<int>& starts) {
    starts.clear();
    if (count == 0 || bounds.size() < 2)
        return;
    // The visible points are those with x in [bounds.front(), bounds.back()], the upper bound
    // inclusive. With bounds {0, 10, 20} and x {-1, 3, 12, 20, 25}, first is 1, end is 4 and the
    // middle start is 2, so the point at 20 lands in the last column.
    const int first = int(std::lower_bound(x, x + count, bounds.front()) - x);
    const int end = int(std::upper_bound(x + first, x + count, bounds.back()) - x);
    starts.reserve(bounds.size());
    starts.push_back(first);
    for (std::size_t c = 1; c + 1 < bounds.size(); ++c)
        starts.push_back(SeekForward(x, starts.back(), end, bounds[c]));
    starts.push_back(end);
}

void SeriesEnvelope::Decimate(const double* x, const double* y, const std::vector<double>& bounds,
                              bool positiveOnly, std::vector<int>& indices) const {
    std::vector<int> starts;
    // Unsorted X leaves starts empty, and the overload below then ignores it.
    if (xSorted_)
        ColumnStarts(x, count_, bounds, starts);
    Decimate(x, y, bounds, starts, positiveOnly, indices);
}

void SeriesEnvelope::Decimate(const double* x, const double* y, const std::vector<double>& bounds,
                              const std::vector<int>& starts, bool positiveOnly,
                              std::vector<int>& indices) const {
    indices.clear();
    if (count_ == 0 || bounds.size() < 2)
        return;
    if (!xSorted_) {
        DecimateUnsorted(x, y, bounds, positiveOnly, indices);
        return;
    }
    // starts must have been built over the same bounds and count_; its two ends bound the visible
    // points.
    const int first = starts.front();
    const int end = starts.back();
    const int columns = int(starts.size()) - 1;
    // The point just left of the range is added so the line reaches the left edge; the one at end
    // does the same on the right.
    if (first > 0)
        indices.push_back(first - 1);
    // At most four points per column on average keeps them all: 100 columns with 350 visible
    // points draw all 350 without any query.
    if (end - first <= 4 * columns) {
        for (int i = first; i < end; ++i)
            indices.push_back(i);
    } else {
        for (int c = 0; c < columns; ++c) {
            // starts[c + 2] ends column c + 1, the far edge where the next column's query begins
            // its reads.
            if (c + 2 <= columns)
                PrefetchEdge(y, starts[std::size_t(c) + 2]);
            const int begin = starts[std::size_t(c)];
            const int stop = starts[std::size_t(c) + 1];
            // A column of four points or fewer is kept whole, since the picks could not be fewer.
            if (stop - begin <= 4) {
                for (int i = begin; i < stop; ++i)
                    indices.push_back(i);
            } else {
                EmitColumn(y, begin, stop, positiveOnly, indices);
            }
        }
    }
    if (end < count_)
        indices.push_back(end);
}

void SeriesEnvelope::DecimateUnsorted(const double* x, const double* y, const std::vector<double>& bounds,
                                      bool positiveOnly, std::vector<int>& indices) const {
    // X out of order (not a time series): one pass over every point, same four points per column.
    const int columns = int(bounds.size()) - 1;
    // first and last are by index, in the order the points are met.
    struct Column {
        int first = -1, last = -1;
        Extremes e;
    };
    std::vector<Column> cells(static_cast<std::size_t>(columns));
    const double lower = bounds.front();
    const double upper = bounds.back();
    for (int i = 0; i < count_; ++i) {
        const double key = x[i];
        // Keys outside the range are skipped, and so are NaN keys.
        if (!(key >= lower && key <= upper))
            continue;
        // upper_bound less one gives the column with bounds[c] <= key < bounds[c+1]. A key equal
        // to bounds.back() gives columns and is clamped into the last column: with bounds {0, 10,
        // 20}, key 20 goes to column 1.
        const int c = std::clamp(
            int(std::upper_bound(bounds.begin(), bounds.end(), key) - bounds.begin()) - 1, 0, columns - 1);
        Column& cell = cells[std::size_t(c)];
        if (cell.first < 0)
            cell.first = i;
        cell.last = i;
        CombineValue(cell.e, y[i], i);
    }
    for (const Column& cell : cells) {
        if (cell.first < 0)
            continue;
        int picked[4] = {cell.first, cell.last, positiveOnly ? cell.e.minPositiveIndex : cell.e.minIndex,
                         (!positiveOnly || cell.e.max > 0) ? cell.e.maxIndex : -1};
        std::sort(std::begin(picked), std::end(picked));
        int last = -1;
        for (int index : picked)
            if (index >= 0 && index != last)
                indices.push_back(last = index);
    }
    // The picks are ordered by X for drawing, and stable_sort keeps index order among equal X. No
    // neighbours outside the range are added on this path.
    std::stable_sort(indices.begin(), indices.end(), [x](int a, int b) { return x[a] < x[b]; });
}

std::size_t SeriesEnvelope::BytesUsed() const {
    // Counts capacity rather than size, plus the object itself; the storage of the outer vector is
    // left out.
    std::size_t bytes = sizeof(*this);
    for (const std::vector<Block>& blocks : levels_)
        bytes += blocks.capacity() * sizeof(Block);
    return bytes;
}
