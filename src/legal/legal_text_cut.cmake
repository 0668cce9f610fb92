# The cut of a built-in legal text into its front matter and its body, shared by the manifest
# generator. It must agree byte for byte with `cut_front_matter` (legal_body.cpp), which the
# program uses to verify the digests this generator writes:
# - a text that does not begin with "---" and a line feed has no front matter: the body is all of it;
# - otherwise the front matter ends at the first line feed, "---", line feed found from byte 4 on;
#   the body is everything after those 5 bytes; without one, the body is the whole text.
# CMake's string functions count bytes, so the positions below are byte offsets.
function(legal_cut_text text front_var body_var)
  set(front "")
  set(body "${text}")
  string(LENGTH "${text}" length)
  if(length GREATER_EQUAL 4)
    string(SUBSTRING "${text}" 0 4 opening)
    if(opening STREQUAL "---\n")
      string(SUBSTRING "${text}" 4 -1 rest)
      string(FIND "${rest}" "\n---\n" close)
      if(NOT close EQUAL -1)
        string(SUBSTRING "${rest}" 0 ${close} front)
        math(EXPR body_start "${close} + 5")
        string(SUBSTRING "${rest}" ${body_start} -1 body)
      endif()
    endif()
  endif()
  set(${front_var} "${front}" PARENT_SCOPE)
  set(${body_var} "${body}" PARENT_SCOPE)
endfunction()
