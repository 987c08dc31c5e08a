#include "RtDoubleVector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

TRtDoubleVector::TRtDoubleVector(QObject* owner) : QObject(owner) {
    Reallocate(initialCapacity_);
}

TRtDoubleVector::~TRtDoubleVector() {
    std::free(storage_);
}

int TRtDoubleVector::Add(double value) {
    if (start_ + count_ == capacity_)
        GrowForAppend();
    storage_[start_ + count_] = value;
    ++count_;
    emit Changed();
    return count_ - 1;
}

double TRtDoubleVector::Value(int i) const {
    if (i < 0 || i >= count_)
        throw ERtVectorError("Vector index out of bounds (" + std::to_string(i) + ")");
    return storage_[start_ + i];
}

void TRtDoubleVector::SetValue(int i, double value) {
    if (i < 0 || i >= count_)
        throw ERtVectorError("Vector index out of bounds (" + std::to_string(i) + ")");
    storage_[start_ + i] = value;
    ++revision_;
    emit Changed();
}

void TRtDoubleVector::Delete(int Idx, bool WithLinkedMarkers) {
    Q_UNUSED(WithLinkedMarkers);
    if (Idx < 0 || Idx >= count_)
        return;
    double* values = storage_ + start_;
    // Move the shorter side: removing the oldest value only advances the start.
    if (Idx < count_ / 2) {
        std::memmove(values + 1, values, sizeof(double) * std::size_t(Idx));
        ++start_;
    } else {
        std::memmove(values + Idx, values + Idx + 1, sizeof(double) * std::size_t(count_ - Idx - 1));
    }
    --count_;
    if (count_ == 0)
        start_ = 0;
    ++revision_;
    ShrinkIfSparse();
    emit Changed();
}

void TRtDoubleVector::Clear() {
    count_ = 0;
    start_ = 0;
    if (capacity_ != initialCapacity_)
        Reallocate(initialCapacity_);
    ++revision_;
    emit Changed();
}

void TRtDoubleVector::SetCapacity(int values) {
    initialCapacity_ = std::max(values, 1);
    const int wanted = std::max(initialCapacity_, count_);
    if (wanted != capacity_)
        Reallocate(wanted);
}

void TRtDoubleVector::SetIncrement(int values) {
    increment_ = std::max(values, 1);
}

void TRtDoubleVector::Reallocate(int newCapacity) {
    // Values move to the front; realloc can remap large blocks instead of copying them.
    if (start_ > 0) {
        std::memmove(storage_, storage_ + start_, sizeof(double) * std::size_t(count_));
        start_ = 0;
    }
    void* grown = std::realloc(storage_, sizeof(double) * std::size_t(newCapacity));
    if (!grown)
        throw std::bad_alloc();
    storage_ = static_cast<double*>(grown);
    capacity_ = newCapacity;
}

void TRtDoubleVector::GrowForAppend() {
    // Half the storage is free at the front after many deletions of the oldest value: reuse it.
    if (start_ >= capacity_ / 2) {
        std::memmove(storage_, storage_ + start_, sizeof(double) * std::size_t(count_));
        start_ = 0;
        return;
    }
    // Growing by a fixed Increment would copy O(n^2) values over a long run; grow geometrically,
    // in whole Increments.
    const long long wanted = std::max<long long>(capacity_ + increment_, capacity_ + capacity_ / 2LL);
    const long long rounded = (wanted + increment_ - 1) / increment_ * increment_;
    const long long limit = 0x7FFFFFFF;
    if (capacity_ >= limit)
        throw ERtVectorError("Vector capacity exceeded");
    Reallocate(int(std::min(rounded, limit)));
}

void TRtDoubleVector::ShrinkIfSparse() {
    // Give memory back once three quarters of it are unused; amortized O(1) like the growth.
    if (capacity_ > initialCapacity_ && count_ < capacity_ / 4) {
        const long long wanted = std::max<long long>(initialCapacity_, 2LL * count_);
        const long long rounded = (wanted + increment_ - 1) / increment_ * increment_;
        Reallocate(int(std::max<long long>(rounded, initialCapacity_)));
    }
}
