# The reader's sources apart from Main.cpp, for the Windows build (root
# CMakeLists) and the native one (native/CMakeLists.txt).
set(RIGSIGHT_READER_SOURCES
  ByteSource.cpp Cli.cpp CliOptions.cpp Decode.cpp HtmlWriter.cpp JsonWriter.cpp LineSplitter.cpp PingParsers.cpp
  Reader.cpp ReportFile.cpp ReportQueue.cpp Rules.cpp Sections.cpp SystemParsers.cpp TextUtil.cpp TextWriter.cpp
  Cpus.cpp DoubleByte.cpp StateNames.cpp
  # --summary
  ReportDay.cpp ReportPaths.cpp Summary.cpp SummaryAdapter.cpp SummaryCli.cpp SummaryHtml.cpp SummaryText.cpp
  # --redact
  PersonalText.cpp Pseudonyms.cpp RedactCli.cpp Redactor.cpp Sha256.cpp)
list(TRANSFORM RIGSIGHT_READER_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
