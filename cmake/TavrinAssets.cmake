# tavrin_add_asset_table(<target> DIST <folder> FUNCTION <name> [DEPENDS <targets>...])
# Packs a web build output folder into an object library that defines
# `const tavrin::config::AssetTableData& <name>()`. The generator keeps a fingerprint of its
# inputs, so an unchanged folder costs one directory walk and no recompilation.
function(tavrin_add_asset_table target)
  cmake_parse_arguments(ARG "" "DIST;FUNCTION" "DEPENDS" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.cpp")
  file(MAKE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/generated")
  add_custom_target(${target}_generate ALL
    COMMAND asset_generator --dist "${ARG_DIST}" --out "${out}" --function "${ARG_FUNCTION}"
            --quality "${TAVRIN_ASSET_QUALITY}"
    BYPRODUCTS "${out}"
    COMMENT "Embedded asset table ${target} from ${ARG_DIST}"
    VERBATIM)
  add_dependencies(${target}_generate asset_generator ${ARG_DEPENDS})
  add_library(${target} OBJECT "${out}")
  add_dependencies(${target} ${target}_generate)
  target_link_libraries(${target} PUBLIC tavrin_config_headers)
endfunction()
