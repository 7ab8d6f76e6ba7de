// The page the HTML format fills in: page/page.html with page/page.css and
// page/page.js inline and the hashes of both in its Content-Security-Policy,
// put together when the program is built (cmake/embed_page.cmake).
#ifndef DFE_CONVERT_PAGE_TEMPLATE_H
#define DFE_CONVERT_PAGE_TEMPLATE_H

#include <cstddef>

namespace dfe_convert {

extern const char kPageTemplate[];
extern const std::size_t kPageTemplateSize;

// Where the page takes the entries' data and the run's figures.
constexpr char kEntriesMarker[] = "@ENTRIES@";
constexpr char kFiguresMarker[] = "@FIGURES@";

}  // namespace dfe_convert

#endif
