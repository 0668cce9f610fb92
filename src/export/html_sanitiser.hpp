#pragma once

// The exported HTML page holds nothing live: the body's HTML (the writer's own markup and whatever
// raw HTML the document holds, the page's formula blocks and chart figures among it) goes through
// this filter, which keeps inert markup as it stands and drops active content by the rules the
// page's own sanitiser applies to documents it shows:
//   - the elements script, iframe, frame, frameset, object, embed, applet, form, base, link, meta,
//     template, noscript, xmp, plaintext, listing, textarea and title go, and so do noembed,
//     noframes, portal and the SVG animation elements (set, animate, animateMotion,
//     animateTransform, which can write a link's address). Those whose content the browser reads
//     as plain text (script, iframe, noscript, noembed, noframes, xmp, textarea, title, plaintext)
//     go with their content up to their end tag, as the browser would read it; of the others only
//     the tags go, their content staying (filtered in turn), so an unclosed one cannot swallow the
//     rest of the page;
//   - comments, declarations and processing instructions go;
//   - every attribute whose name begins with "on" goes, and so does ping;
//   - an address attribute (href, xlink:href, src, srcset, poster, background, action, formaction,
//     cite, longdesc, manifest, data, codebase, dynsrc, lowsrc) goes unless its address, read as
//     the browser reads it (character references decoded, controls and white space dropped,
//     letters in either case), is relative or uses http, https, mailto, tel or ftp; a picture
//     address (src, srcset, poster, background) stays only when it is a data: URL of an image,
//     since the page's policy lets it load nothing from anywhere else;
//   - a picture (img) whose source is a harmless address but not embedded becomes a link to that
//     address, its text the description and the address, so the reader still finds the picture.
//     Unlike the page's preview, which shows a foreign file and so drops every link and every
//     address but data: URLs, an exported page keeps its links: they are the document's own
//     content, and following one runs nothing.
// Every tag that stays is written again from what was read (name, then each kept attribute as
// name="value"), so what a browser parses is exactly what was checked; a "<" that begins no tag is
// written "&lt;". Markup that needs none of this comes out byte for byte as it went in.

#include <string>
#include <string_view>

namespace ostrel::exporting {

// `html` without its active content. Linear in the length of `html`; never fails.
std::string without_active_content(std::string_view html);

} // namespace ostrel::exporting
