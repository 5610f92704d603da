/*
 * Checks how PdfDocument::paginate spreads blocks of given heights over pages. Each case turns a
 * list of heights into blocks, paginates them, and reduces the result to pairs of block index and
 * top, which compare and print easily. A gap takes an index of its own but is never placed, so the
 * indexes in an expected page can skip a number.
 */
#include "printing/pdf_document.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace zavod {
namespace {

// Heights of blocks, a negative one standing for a gap of that height.
std::vector<PdfBlock> blocks(const std::vector<qreal>& heights)
{
    std::vector<PdfBlock> out;
    for (const qreal height : heights) {
        // The drawing function does nothing, since pagination needs heights alone.
        out.push_back(height < 0 ? PdfBlock::gap(-height) : PdfBlock{height, [](qreal) {}});
    }
    return out;
}

using Pages = std::vector<std::vector<std::pair<std::size_t, qreal>>>;

Pages placed(const std::vector<std::vector<PdfPlacedBlock>>& pages)
{
    Pages out;
    for (const std::vector<PdfPlacedBlock>& page : pages) {
        // The page is added before its blocks are read, so a page without blocks still counts.
        out.emplace_back();
        for (const PdfPlacedBlock& block : page) {
            out.back().emplace_back(block.block, block.top);
        }
    }
    return out;
}

// A body of 100 points with 10 for the footer on every page and 10 for the header from page 2.
TEST(PdfDocumentTest, BlocksGoOnPagesBetweenHeaderAndFooter)
{
    const struct {
        const char* name;
        std::vector<qreal> heights;
        Pages pages;
    } cases[] = {
        {"nothing still makes a page", {}, {{}}},
        {"blocks that fill the page exactly stay on it", {30, 30, 30}, {{{0, 0}, {1, 30}, {2, 60}}}},
        {"the block that does not fit starts the next page under its header", {30, 30, 31},
            {{{0, 0}, {1, 30}}, {{2, 10}}}},
        {"a gap that fits moves the next block down", {40, -20, 30}, {{{0, 0}, {2, 60}}}},
        {"a gap does not carry over to the next page", {50, -20, 30}, {{{0, 0}}, {{2, 10}}}},
        {"a gap that does not fit is dropped and a short block may still follow it", {80, -20, 5},
            {{{0, 0}, {2, 80}}}},
        {"a block taller than a page gets a page of its own", {20, 200, 20},
            {{{0, 0}}, {{1, 10}}, {{2, 10}}}},
        {"the first block goes on the first page whatever its height", {200}, {{{0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first page has room down to 90: 30 + 30 + 30 stays, while 30 + 30 + 31 = 91 sends
        // the last block to top 10 of page 2.
        EXPECT_EQ(placed(PdfDocument::paginate(blocks(c.heights), 100, 10, 10)), c.pages);
    }
}

} // namespace
} // namespace zavod
