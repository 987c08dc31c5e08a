#pragma once
// TRtDoubleVector: the doubles a series draws from. Appending and removing the oldest value are O(1)
// (amortized), since the poll appends for weeks and Clear graph removes index 0 a million times.

#include <QObject>
#include <cstdint>

#include "Exceptions.h"

QUORVA_DECLARE_EXCEPTION(ERtVectorError, Exception)

class TRtDoubleVector : public QObject {
    Q_OBJECT
  public:
    explicit TRtDoubleVector(QObject* owner = nullptr);
    ~TRtDoubleVector() override;

    // Appends after the last value; returns its index.
    int Add(double value);
    int Count() const { return count_; }
    // Raises ERtVectorError for an index outside 0 .. Count()-1.
    double Value(int i) const;
    double operator[](int i) const { return Value(i); }
    void SetValue(int i, double value);
    // Removes the value at Idx and moves the later ones down; an index outside the values removes
    // nothing. No markers are pinned to points in this kit, so WithLinkedMarkers changes nothing.
    void Delete(int Idx, bool WithLinkedMarkers);
    void Clear();

    // Storage in values. It starts at Capacity and grows by at least Increment and at least half the
    // current storage (rounded up to a multiple of Increment), so appending stays amortized O(1).
    int Capacity() const { return capacity_; }
    void SetCapacity(int values);
    int Increment() const { return increment_; }
    void SetIncrement(int values);
    bool PersistentValues() const { return persistentValues_; }
    void SetPersistentValues(bool on) { persistentValues_ = on; }

    // The Count() values in order; valid until the next change.
    const double* Data() const { return storage_ + start_; }
    // Changes with every change other than an append: a reader that has seen Count() values with the
    // same revision only needs the values appended since.
    std::uint64_t Revision() const { return revision_; }

  signals:
    // After every change (append, set, delete, clear).
    void Changed();

  private:
    void Reallocate(int newCapacity);
    void GrowForAppend();
    void ShrinkIfSparse();

    double* storage_ = nullptr;
    int start_ = 0; // index of value 0 in storage_; deletions at the front only move this
    int count_ = 0;
    int capacity_ = 0;
    int initialCapacity_ = 128;
    int increment_ = 128;
    bool persistentValues_ = false;
    std::uint64_t revision_ = 0;
};
