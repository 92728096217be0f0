/*
 * Builds the fixed Huffman code once. Each byte's listed frequency plus one becomes a leaf weight,
 * the two lightest entries are merged until one tree of 255 inner nodes is left, and the nodes are
 * renumbered so the root is 0. A depth-first walk then records each byte's bit pattern and length.
 * instance() and frequencies() each keep one built copy, so the encoder's codes_ and the decoder's
 * child() walk come from the same tree.
 */
#include "net/HuffmanCode.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

namespace HNet {

namespace {

// Byte values absent from the list keep frequency 0.
std::array<std::uint16_t, 256> MakeFrequencies() {
    std::array<std::uint16_t, 256> f{};
    const std::pair<int, int> listed[] = {
        {9, 329},   {10, 21},    {32, 2809},  {33, 68},    {35, 27},    {37, 58},    {38, 3},     {39, 62},
        {40, 4},    {41, 7},     {44, 15},    {45, 65},    {46, 554},   {47, 3},     {48, 394},   {49, 404},
        {50, 189},  {51, 117},   {52, 30},    {53, 51},    {54, 27},    {55, 15},    {56, 34},    {57, 32},
        {58, 80},   {59, 1},     {60, 142},   {61, 3},     {62, 142},   {63, 39},    {65, 144},   {66, 125},
        {67, 44},   {68, 122},   {69, 275},   {70, 70},    {71, 135},   {72, 61},    {73, 127},   {74, 8},
        {75, 12},   {76, 113},   {77, 246},   {78, 122},   {79, 36},    {80, 185},   {81, 1},     {82, 149},
        {83, 309},  {84, 335},   {85, 12},    {86, 11},    {87, 14},    {88, 54},    {89, 151},   {92, 2},
        {95, 211},  {97, 2090},  {98, 344},   {99, 736},   {100, 993},  {101, 2872}, {102, 701},  {103, 605},
        {104, 646}, {105, 1552}, {106, 328},  {107, 305},  {108, 1240}, {109, 735},  {110, 1533}, {111, 1713},
        {112, 562}, {113, 3},    {114, 1775}, {115, 1149}, {116, 1469}, {117, 979},  {118, 407},  {119, 553},
        {120, 59},  {121, 279},  {122, 31},   {126, 68},
    };
    for (const auto& [c, n] : listed) {
        f[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(n);
    }
    return f;
}

}  // namespace

const std::array<std::uint16_t, 256>& HuffmanCode::frequencies() {
    // Built on the first call and shared by every later one.
    static const std::array<std::uint16_t, 256> table = MakeFrequencies();
    return table;
}

const HuffmanCode& HuffmanCode::instance() {
    static const HuffmanCode code;
    return code;
}

HuffmanCode::HuffmanCode() {
    // Working list entries: a leaf is -1 - character, an inner node its index in nodes_.
    struct Entry {
        std::int32_t ref;
        std::uint32_t weight;
    };
    std::vector<Entry> list;
    list.reserve(256);
    for (int c = 0; c < 256; ++c) {
        // Adding one keeps every weight above zero, so all 256 byte values get a leaf and a code,
        // including those whose frequency is 0.
        list.push_back({-1 - c, frequencies()[static_cast<std::size_t>(c)] + 1u});
    }
    std::int32_t nextNode = 0;
    // Merges the two lightest entries until one is left; among equal weights the earlier entry
    // wins, and the merged node takes the lower position while the last entry fills the higher one.
    // Both peers must follow this order exactly, or their codes differ.
    while (list.size() > 1) {
        std::size_t minIndex = SIZE_MAX;
        std::size_t secondIndex = SIZE_MAX;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::uint32_t w = list[i].weight;
            if (minIndex == SIZE_MAX || w < list[minIndex].weight) {
                secondIndex = minIndex;
                minIndex = i;
            } else if (secondIndex == SIZE_MAX || w < list[secondIndex].weight) {
                secondIndex = i;
            }
        }
        const Entry a = list[minIndex];
        const Entry b = list[secondIndex];
        const std::int32_t node = nextNode++;
        // Child 0 is the lightest entry and child 1 the second lightest. With 256 leaves there are
        // exactly 255 merges, which fill nodes_ 0..254.
        nodes_[static_cast<std::size_t>(node)] = {a.ref, b.ref};
        const std::size_t low = std::min(minIndex, secondIndex);
        const std::size_t high = std::max(minIndex, secondIndex);
        list[low] = {node, a.weight + b.weight};
        // When the second slot is already the last entry, popping alone removes it; otherwise the
        // last entry is first moved into that slot.
        if (high != list.size() - 1) {
            list[high] = list.back();
        }
        list.pop_back();
    }
    // The root was made last; renumber so that the root is node 0 for the decoder.
    const std::int32_t root = list[0].ref;
    std::array<std::array<std::int32_t, 2>, 255> renumbered{};
    // Leaves stay negative, and node n becomes root - n. With root 254, node 254 becomes 0 and
    // node 0 becomes 254; children, made before their parent, end up with higher numbers than it.
    const auto map = [root](std::int32_t ref) { return ref < 0 ? ref : root - ref; };
    for (std::int32_t n = 0; n <= root; ++n) {
        const auto& children = nodes_[static_cast<std::size_t>(n)];
        renumbered[static_cast<std::size_t>(root - n)] = {map(children[0]), map(children[1])};
    }
    nodes_ = renumbered;

    // Codes by a depth-first walk from the root.
    struct Step {
        std::int32_t ref;
        std::uint32_t bits;
        std::uint8_t length;
    };
    std::vector<Step> stack{{0, 0, 0}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        if (step.ref < 0) {
            codes_[static_cast<std::size_t>(-1 - step.ref)] = {step.bits, step.length};
            continue;
        }
        // Guards the shift below, since a depth of 32 or more would not fit the 32-bit pattern.
        assert(step.length < 32);
        for (std::uint32_t bit = 0; bit < 2; ++bit) {
            // Each child's decision goes at bit position length: a leaf reached by 1 and then 0
            // gets bits 1 | (0 << 1) = 1 with length 2.
            stack.push_back({nodes_[static_cast<std::size_t>(step.ref)][bit], step.bits | (bit << step.length),
                             static_cast<std::uint8_t>(step.length + 1)});
        }
    }
}

}  // namespace HNet
