#pragma once
// std::allocator, except that on a thread inside a DeferConstruction scope
// the elements a resize adds are left unconstructed: the caller constructs
// them itself, spread over every core, before anything reads them. A plain
// resize fills tens of MiB on one thread; this lets a list of that size
// fill in parallel. Only for trivially destructible elements, so that one a
// failed caller leaves unconstructed is never destroyed wrongly.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace DeferrableAllocation {
inline thread_local int deferred = 0;
}

// While one lives, resizes on this thread leave their new elements raw.
class DeferConstruction
{
public:
    DeferConstruction() { ++DeferrableAllocation::deferred; }
    ~DeferConstruction() { --DeferrableAllocation::deferred; }
    DeferConstruction(const DeferConstruction&) = delete;
    DeferConstruction& operator=(const DeferConstruction&) = delete;
};

template <class T>
class DeferrableAllocator
{
public:
    static_assert(std::is_trivially_destructible<T>::value, "elements left raw are never destroyed");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "plain operator new aligns the elements");
    using value_type = T;

    DeferrableAllocator() noexcept = default;
    template <class U>
    DeferrableAllocator(const DeferrableAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }

    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0) {
            if (DeferrableAllocation::deferred > 0)
                return;
        }
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const DeferrableAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const DeferrableAllocator<U>&) const noexcept
    {
        return false;
    }
};
