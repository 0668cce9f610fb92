#pragma once

// The exported HTML page holds nothing live: the body's HTML (the writer's own markup and whatever
// raw HTML the document holds, the page's formula blocks and chart figures among it) goes through
// this filter, which keeps inert markup as it stands and drops active content by the rules the
// page's own sanitiser applies to documents it shows:
//   - the elements script, iframe, frame, frameset, object, embed, applet, form, base, link, meta,
//     template, noscript, xmp, plaintext, listing and title go, and so do noembed, noframes,
//     portal and the SVG animation elements (set, animate, animateMotion, animateTransform, which
//     can write a link's address). Those whose content the browser reads as plain text (script,
//     iframe, noscript, noembed, noframes, xmp, title, plaintext) go with their content up to
//     their end tag, as the browser would read it; of the others only the tags go, their content
//     staying (filtered in turn), so an unclosed one cannot swallow the rest of the page. A text
//     area, whose content is text to the browser, stays with its content as written (closed when
//     the document leaves it open);
//   - comments go, and so does what the browser reads as one ("<!" or "</" and no letter);
//     processing instructions ("<?" to "?>"), declarations ("<!" and a letter, to ">") and CDATA
//     sections ("<![CDATA[" to "]]>"), which run nothing, show as the text they are, whole;
//   - every attribute whose name begins with "on" goes, and so does ping;
//   - an address attribute (href, xlink:href, src, srcset, poster, background, action, formaction,
//     cite, longdesc, manifest, data, codebase, dynsrc, lowsrc) goes when its address, read as the
//     browser reads it (character references decoded, controls and white space dropped, letters in
//     either case), has a scheme that runs script or carries a document of its own (javascript,
//     vbscript, livescript, mocha, data, blob, filesystem, jar, view-source); a relative address
//     (one without a scheme: a letter, then letters, digits, "+", "-" or ".", then a colon) stays;
//   - a picture address (src, srcset, poster, background) stays only when it is relative or a
//     data: URL of an image, since the page's policy lets it load nothing from anywhere else; a
//     picture (img) whose source has another harmless scheme (a web address) becomes a link to it,
//     its text the description and the address (inside a link, that text alone), so the reader
//     still finds the picture.
//     Unlike the page's preview, which shows a foreign file and so drops every link and every
//     address but data: URLs, an exported page keeps its links: they are the document's own
//     content, and following one runs nothing.
// A tag that keeps all it holds comes out byte for byte as it went in; one that loses an
// attribute is written again from what was read (name, then each kept attribute as
// name="value"), so what a browser parses is exactly what was checked. A "<" that begins no tag,
// or a tag that never ends, is written "&lt;".

#include <string>
#include <string_view>

namespace ostrel::exporting {

// `html` without its active content. With `auto_direction`, every opening tag of a block of text
// (p, h1 to h6, li, blockquote, dt, dd, th, td, caption, figcaption, summary) that names no
// direction of its own comes out with dir="auto" after its name, so that each reads in the direction
// of its first strong character. Linear in the length of `html`; never fails.
std::string without_active_content(std::string_view html, bool auto_direction = false);

} // namespace ostrel::exporting
