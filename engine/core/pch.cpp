// The translation unit that builds the libraries' shared precompiled header
// (engine/CMakeLists.txt: tarvix_pch).
