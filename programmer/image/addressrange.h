#pragma once

// A range of word or byte addresses, both ends included (first <= last).
struct AddressRange {
    int first;
    int last;

    bool contains(int address) const { return address >= first && address <= last; }
    bool operator==(const AddressRange&) const = default;
};
