#pragma once

#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

// Ordered list that owns its items, used for every repeated group of the
// manifest. Items keep the order in which they were added (the XML is written
// in that order) and are destroyed with the collection or by Clear(). A
// reference returned by Add() or Items() stays valid until the item is removed,
// even when more items are added.
template <typename TItem>
class TColecao
{
public:
    using value_type = TItem;

    TColecao() = default;
    TColecao(TColecao&&) noexcept = default;
    TColecao& operator=(TColecao&&) noexcept = default;
    TColecao(const TColecao&) = delete;
    TColecao& operator=(const TColecao&) = delete;
    ~TColecao() = default;

    // Appends a new item with all fields at their initial values and returns it.
    TItem& Add()
    {
        FItens.push_back(std::make_unique<TItem>());
        return *FItens.back();
    }

    // Appends an item built elsewhere and takes ownership of it. A null item is
    // replaced by a new one at its initial values.
    TItem& Add(std::unique_ptr<TItem> item)
    {
        FItens.push_back(item ? std::move(item) : std::make_unique<TItem>());
        return *FItens.back();
    }

    // Item at a 0-based position; throws std::out_of_range outside 0..Count()-1.
    TItem& Items(int i) { return *FItens.at(Posicao(i)); }
    const TItem& Items(int i) const { return *FItens.at(Posicao(i)); }
    TItem& operator[](int i) { return Items(i); }
    const TItem& operator[](int i) const { return Items(i); }

    int Count() const { return static_cast<int>(FItens.size()); }
    bool IsEmpty() const { return FItens.empty(); }

    // Destroys every item.
    void Clear() { FItens.clear(); }

    // Iteration over the items themselves (not over their owning pointers).
    template <typename TPonteiro, typename TIter>
    class TIterador
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TItem;
        using difference_type = std::ptrdiff_t;
        using pointer = TPonteiro*;
        using reference = TPonteiro&;

        TIterador() = default;
        explicit TIterador(TIter it) : FIt(it) {}
        reference operator*() const { return **FIt; }
        pointer operator->() const { return FIt->get(); }
        TIterador& operator++()
        {
            ++FIt;
            return *this;
        }
        TIterador operator++(int)
        {
            TIterador copia = *this;
            ++FIt;
            return copia;
        }
        bool operator==(const TIterador& outro) const { return FIt == outro.FIt; }

    private:
        TIter FIt{};
    };

    using iterator = TIterador<TItem, typename std::vector<std::unique_ptr<TItem>>::iterator>;
    using const_iterator =
        TIterador<const TItem, typename std::vector<std::unique_ptr<TItem>>::const_iterator>;

    iterator begin() { return iterator(FItens.begin()); }
    iterator end() { return iterator(FItens.end()); }
    const_iterator begin() const { return const_iterator(FItens.begin()); }
    const_iterator end() const { return const_iterator(FItens.end()); }

private:
    static std::size_t Posicao(int i)
    {
        if (i < 0)
            throw std::out_of_range("índice negativo de coleção");
        return static_cast<std::size_t>(i);
    }

    std::vector<std::unique_ptr<TItem>> FItens;
};
