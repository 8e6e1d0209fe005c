# Writes a program's manual page from its own --help, so the page says what
# the program does and never drifts from it. Run by the build:
#   cmake -DPROGRAM=<built binary> -DNAME=tarvix -DSECTION=6 -DVERSION=0.1.0
#         -DDATE=2026-12-26 -DMANUAL=Games -DSEE_ALSO="tarvix-save(1)"
#         -DGZIP=/usr/bin/gzip -DOUTPUT=<dir>/tarvix.6.gz -P TarvixManPage.cmake
# The help is read in the layout CLI11 prints: description lines, a
# "Usage:" line, then sections (a line ending in ':' at the margin) whose
# entries are indented "TERM  TEXT" lines, TEXT sometimes alone on the next
# line. Programs put ENVIRONMENT, FILES and EXIT STATUS in their help footer in
# the same layout. Each entry of a "Subcommands:" section gets a subsection
# made from `PROGRAM <subcommand> --help`. The page is written compressed
# with gzip -9n (no name, no time stamp: the same bytes every build).
cmake_minimum_required(VERSION 3.25)

foreach(var PROGRAM NAME SECTION VERSION DATE MANUAL GZIP OUTPUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "TarvixManPage.cmake: -D${var}=... is required")
  endif()
endforeach()

# List separators and brackets inside the help would split or glue lines in
# CMake's list handling: they travel as control characters until written.
string(ASCII 1 kSemicolon)
string(ASCII 2 kOpen)
string(ASCII 3 kClose)

# The help text of PROGRAM with ARGS, as a list of lines.
function(read_help out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help
    OUTPUT_VARIABLE text ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${result}): ${error}")
  endif()
  string(REPLACE ";" "${kSemicolon}" text "${text}")
  string(REPLACE "[" "${kOpen}" text "${text}")
  string(REPLACE "]" "${kClose}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text made safe for roff: backslashes, minus signs, and a control character
# at the start of a line.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  string(REPLACE "${kSemicolon}" ";" text "${text}")
  string(REPLACE "${kOpen}" "[" text "${text}")
  string(REPLACE "${kClose}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Renders the sections of help lines HELP (those after "Usage:"). Arguments,
# options and commands go to `page` in the caller; the footer's sections
# (environment, files, exit status) to `tail`, so that they follow the
# commands' subsections. SUB is true for a subcommand's help: its arguments
# and options become paragraphs of its subsection, and the footer it
# repeats from the program is left out.
function(render_sections help_var sub)
  set(page "${page}")
  set(tail "${tail}")
  set(after_usage FALSE)
  set(out page)
  set(subcommands "")
  set(section "")
  foreach(line IN LISTS ${help_var})
    if(NOT after_usage)
      if(line MATCHES "^Usage: ")
        set(after_usage TRUE)
      endif()
      continue()
    endif()
    if(line STREQUAL "")
      continue()
    elseif(line MATCHES "^([A-Za-z][A-Za-z ]*):$")
      set(section "${CMAKE_MATCH_1}")
      if(section MATCHES "^(Positionals|Options|Subcommands)$")
        set(out page)
      elseif(sub)
        set(out skipped)
      else()
        set(out tail)
      endif()
      if(sub)
        string(APPEND ${out} ".PP\n\\fI${section}:\\fR\n")
      elseif(section STREQUAL "Positionals")
        string(APPEND ${out} ".SH ARGUMENTS\n")
      elseif(section STREQUAL "Subcommands")
        string(APPEND ${out} ".SH COMMANDS\n")
      else()
        string(TOUPPER "${section}" heading)
        string(APPEND ${out} ".SH \"${heading}\"\n")
      endif()
    elseif(line MATCHES "^  ([^ ]+( [^ ]+)*)(  +([^ ].*))?$")
      # An entry: its term (words one space apart), and its text when on the same line.
      set(entry_term "${CMAKE_MATCH_1}")
      set(entry_text "${CMAKE_MATCH_4}")
      if(section STREQUAL "Subcommands" AND NOT sub)
        list(APPEND subcommands "${entry_term}")
      endif()
      # Option names in bold, the value they take in italics.
      if(entry_term MATCHES "^([^ ]+) (.+)$")
        set(names "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
      else()
        set(names "${entry_term}")
        set(value "")
      endif()
      string(REPLACE "," ", " names "${names}")
      roff(names "${names}")
      roff(value "${value}")
      string(APPEND ${out} ".TP\n\\fB${names}\\fR")
      if(NOT value STREQUAL "")
        string(APPEND ${out} " \\fI${value}\\fR")
      endif()
      string(APPEND ${out} "\n")
      if(NOT entry_text STREQUAL "")
        roff(entry_text "${entry_text}")
        string(APPEND ${out} "${entry_text}\n")
      endif()
    elseif(line MATCHES "^ +([^ ].*)$")
      # The text of the entry above, on a line of its own.
      roff(text "${CMAKE_MATCH_1}")
      string(APPEND ${out} "${text}\n")
    else()
      roff(text "${line}")
      string(APPEND ${out} ".PP\n${text}\n")
    endif()
  endforeach()
  set(page "${page}" PARENT_SCOPE)
  set(tail "${tail}" PARENT_SCOPE)
  if(NOT sub)
    set(subcommands "${subcommands}" PARENT_SCOPE)
  endif()
endfunction()

# The description (the lines above "Usage:") and the usage of help lines.
function(head_of help_var description_out usage_out)
  set(description "")
  set(usage "")
  foreach(line IN LISTS ${help_var})
    if(line MATCHES "^Usage: (.*)$")
      set(usage "${CMAKE_MATCH_1}")
      break()
    elseif(NOT line STREQUAL "")
      string(APPEND description "${line}\n")
    endif()
  endforeach()
  if(usage STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help prints no \"Usage:\" line")
  endif()
  string(STRIP "${description}" description)
  set(${description_out} "${description}" PARENT_SCOPE)
  set(${usage_out} "${usage}" PARENT_SCOPE)
endfunction()

# A usage line with the program's words in bold.
function(synopsis out usage words)
  roff(usage "${usage}")
  roff(words "${words}")
  string(FIND "${usage}" "${words}" at)
  if(at EQUAL 0)
    string(LENGTH "${words}" n)
    string(SUBSTRING "${usage}" ${n} -1 rest)
    set(usage "\\fB${words}\\fR${rest}")
  endif()
  set(${out} "${usage}" PARENT_SCOPE)
endfunction()

read_help(help)
head_of(help description usage)

# NAME: "tarvix \- a physics puzzle shooter", from the first description
# line less a leading "Name: ", first letter lowered unless it starts a word
# in capitals.
string(REGEX REPLACE "\n.*" "" summary "${description}")
string(REGEX REPLACE "^[^ :]+: " "" summary "${summary}")
if(summary MATCHES "^[A-Z][a-z ]")
  string(SUBSTRING "${summary}" 0 1 first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  string(TOLOWER "${first}" first)
  set(summary "${first}${rest}")
endif()
string(REGEX REPLACE "\\.$" "" summary "${summary}")

string(TOUPPER "${NAME}" title)
roff(name_roff "${NAME}")
roff(summary "${summary}")
synopsis(usage_roff "${usage}" "${NAME}")
set(page ".\\\" Made from `${NAME} --help` by the build; edit the program's help, not this page.
.TH \"${title}\" \"${SECTION}\" \"${DATE}\" \"${NAME} ${VERSION}\" \"${MANUAL}\"
.SH NAME
${name_roff} \\- ${summary}
.SH SYNOPSIS
${usage_roff}
.SH DESCRIPTION
")
# DESCRIPTION: the description's lines; when there are more than one, the
# first is the NAME line's and is not said twice.
string(REPLACE "\n" ";" description_lines "${description}")
list(LENGTH description_lines n)
if(n GREATER 1)
  list(REMOVE_AT description_lines 0)
endif()
foreach(line IN LISTS description_lines)
  roff(line "${line}")
  string(APPEND page "${line}\n")
endforeach()

set(tail "")
render_sections(help FALSE)

foreach(command IN LISTS subcommands)
  read_help(sub_help ${command})
  head_of(sub_help sub_description sub_usage)
  roff(command_roff "${command}")
  roff(sub_description "${sub_description}")
  synopsis(sub_usage_roff "${sub_usage}" "${NAME} ${command}")
  string(APPEND page ".SS ${command_roff}\n${sub_usage_roff}\n.PP\n${sub_description}\n")
  render_sections(sub_help TRUE)
endforeach()
string(APPEND page "${tail}")

if(DEFINED SEE_ALSO AND NOT SEE_ALSO STREQUAL "")
  string(APPEND page ".SH \"SEE ALSO\"\n")
  set(first TRUE)
  foreach(ref IN LISTS SEE_ALSO)
    if(ref MATCHES "^(.+)\\(([0-9a-z]+)\\)$")
      roff(ref_name "${CMAKE_MATCH_1}")
      if(NOT first)
        string(APPEND page ",\n")
      endif()
      string(APPEND page ".BR ${ref_name} (${CMAKE_MATCH_2})")
      set(first FALSE)
    endif()
  endforeach()
  string(APPEND page "\n")
endif()

get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE "${plain}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${GZIP} could not compress ${plain}")
endif()
