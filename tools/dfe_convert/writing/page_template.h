// The page the HTML format fills in: page/page.html with page/page.css and
// page/page.js inline and the hashes of both in its Content-Security-Policy,
// put together when the program is built (cmake/embed_page.cmake).
#ifndef DFE_CONVERT_PAGE_TEMPLATE_H
#define DFE_CONVERT_PAGE_TEMPLATE_H

#include <cstddef>

namespace dfe_convert {

extern const char kPageTemplate[];
extern const std::size_t kPageTemplateSize;

// Where the page takes the run's figures, the list's data (before the
// script, which reads it at once) and the entries' details (after it, read
// while the rest of the page loads), in this order.
constexpr char kFiguresMarker[] = "@FIGURES@";
constexpr char kRowsMarker[] = "@ROWS@";
constexpr char kDetailsMarker[] = "@DETAILS@";

}  // namespace dfe_convert

#endif
