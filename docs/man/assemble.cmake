# Makes a man page from its template: @LUMARC_HOST_SECTIONS@ becomes the host options that
# the option table gives, then the sections shared by both programs.
# cmake -DTEMPLATE=demo.1.in -DOPTIONS=host_options.roff -DSHARED=host.roff -DVERSION=1.0 -DOUTPUT=demo.1 -P assemble.cmake
file(READ ${TEMPLATE} page)
file(READ ${OPTIONS} options)
file(READ ${SHARED} shared)
string(REGEX REPLACE "\n$" "" shared "${shared}")
string(REPLACE "@LUMARC_HOST_SECTIONS@" "${options}${shared}" page "${page}")
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT}.tmp "${page}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
