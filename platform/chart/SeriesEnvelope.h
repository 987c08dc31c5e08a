#pragma once
// The min/max pyramid of one series: blocks of 16, 256, 4096 ... points, each keeping the minimum,
// the maximum and the smallest positive Y with their indices. Appends cost amortized O(1); the
// extremes of any index range cost O(16 log16 n). The Y values themselves stay in the vector.

#include <cstdint>
#include <limits>
#include <vector>

class SeriesEnvelope {
  public:
    static constexpr int Fanout = 16;

    struct Extremes {
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
        double minPositive = std::numeric_limits<double>::infinity();
        std::int32_t minIndex = -1;
        std::int32_t maxIndex = -1;
        std::int32_t minPositiveIndex = -1;
    };

    // Catches up with the vectors: appends what was added since the last call when neither vector
    // changed otherwise (same revisions, not shorter), else rebuilds from scratch.
    void Sync(const double* x, std::uint64_t xRevision, const double* y, std::uint64_t yRevision, int count);
    // Forgets everything (the series now draws from other vectors).
    void Reset();

    int Count() const { return count_; }
    bool XSorted() const { return xSorted_; }
    // Over the non-NaN X of all points; min > max when there is none.
    double XMin() const { return xMin_; }
    double XMax() const { return xMax_; }
    const Extremes& All() const { return all_; }
    // The extremes of Y over indices [begin, end).
    Extremes Query(const double* y, int begin, int end) const;

    // The indices to draw for the key range [bounds.front(), bounds.back()] split into the columns
    // [bounds[c], bounds[c+1]): per column the first, the last, the minimum and the maximum point
    // (the smallest positive one when positiveOnly), in X order, plus the nearest point outside on
    // each side so that lines reach the edges. Columns with few points keep all of them.
    void Decimate(const double* x, const double* y, const std::vector<double>& bounds, bool positiveOnly,
                  std::vector<int>& indices) const;
    // The same with the column edges as indices, from ColumnStarts (series sharing an X vector
    // share them). Ignored when X is out of order.
    void Decimate(const double* x, const double* y, const std::vector<double>& bounds,
                  const std::vector<int>& starts, bool positiveOnly, std::vector<int>& indices) const;
    // For X in order: starts[c] is the first index of column c, the last entry the end of the
    // visible points.
    static void ColumnStarts(const double* x, int count, const std::vector<double>& bounds,
                             std::vector<int>& starts);

    // Memory held by the pyramid, for the benchmark's figures.
    std::size_t BytesUsed() const;

  private:
    struct Block {
        double min, max, minPositive;
        std::int32_t minIndex, maxIndex, minPositiveIndex;
    };
    static void Combine(Extremes& into, const Block& block);
    static void CombineValue(Extremes& into, double value, int index);
    static Block ToBlock(const Extremes& e);
    void Append(const double* x, const double* y, int index);
    void Rebuild(const double* x, const double* y, int count);
    void AddX(const double* x, int index);
    void PrefetchEdge(const double* y, int index) const;
    void EmitColumn(const double* y, int begin, int end, bool positiveOnly, std::vector<int>& indices) const;
    void DecimateUnsorted(const double* x, const double* y, const std::vector<double>& bounds,
                          bool positiveOnly, std::vector<int>& indices) const;

    // levels_[k] holds the complete blocks of Fanout^(k+1) points.
    std::vector<std::vector<Block>> levels_;
    int count_ = 0;
    std::uint64_t xRevision_ = 0;
    std::uint64_t yRevision_ = 0;
    bool synced_ = false;
    bool xSorted_ = true;
    double xMin_ = std::numeric_limits<double>::infinity();
    double xMax_ = -std::numeric_limits<double>::infinity();
    Extremes all_;
};
