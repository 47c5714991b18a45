# Warnings for our own code (JUCE's headers come in as system headers).
add_library(zal_warnings INTERFACE)
target_compile_options(zal_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
