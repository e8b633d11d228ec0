test_that("the package loads and registers only its .Call routines", {
  expect_true("korvel" %in% loadedNamespaces())
  info <- getDLLRegisteredRoutines("korvel")
  expect_length(info$.C, 0)
  expect_false(unclass(getLoadedDLLs()[["korvel"]])[["dynamicLookup"]])
})
