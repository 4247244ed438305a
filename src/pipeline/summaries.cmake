# Summaries and questions: the claude runner, templates and prompts, the local
# model, and asking over the library.
target_sources(harklog_pipeline PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/summary_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/claude_runner.h ${CMAKE_CURRENT_LIST_DIR}/claude_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary_templates.h ${CMAKE_CURRENT_LIST_DIR}/summary_templates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/on_device.h ${CMAKE_CURRENT_LIST_DIR}/on_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ask.h ${CMAKE_CURRENT_LIST_DIR}/ask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary_context.h ${CMAKE_CURRENT_LIST_DIR}/summary_context.cpp
)
target_link_libraries(harklog_pipeline PUBLIC harklog_platform_process harklog_platform_llm)
