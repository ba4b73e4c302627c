# The reader's sources apart from Main.cpp, for the Windows build (root
# CMakeLists) and the native one (native/CMakeLists.txt).
set(RIGSIGHT_READER_SOURCES
  ByteSource.cpp Cli.cpp Decode.cpp HtmlWriter.cpp JsonWriter.cpp LineSplitter.cpp PingParsers.cpp
  Reader.cpp ReportFile.cpp Rules.cpp Sections.cpp SystemParsers.cpp TextUtil.cpp TextWriter.cpp
  Cpus.cpp DoubleByte.cpp StateNames.cpp)
list(TRANSFORM RIGSIGHT_READER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
