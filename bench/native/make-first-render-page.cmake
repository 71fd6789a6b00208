# Copies the web build to OUT and adds the first-render script to its page shell.
file(REMOVE_RECURSE "${OUT}")
file(COPY "${DIST}/" DESTINATION "${OUT}")
file(COPY "${SCRIPT}" DESTINATION "${OUT}")
get_filename_component(name "${SCRIPT}" NAME)
file(READ "${OUT}/index.html" page)
string(REPLACE "</body>" "<script type=\"module\" src=\"/${name}\"></script></body>" page "${page}")
file(WRITE "${OUT}/index.html" "${page}")
