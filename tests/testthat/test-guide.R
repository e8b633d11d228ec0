# The README's worked session, run as it is printed (its figure goes to a null
# device): its calls must keep running as the argument checks and numerics
# change.  The README sits beside the tests in the source tree only.
readme_session <- function() {
  readme <- file.path(test_path(), "..", "..", "README.md")
  if (!file.exists(readme)) return(NULL)
  text <- paste(readLines(readme), collapse = "\n")
  session <- regmatches(text, regexpr("(?s)\\*\\*A worked session\\.\\*\\*.*?\\*\\*One estimation",
                                      text, perl = TRUE))
  blocks <- regmatches(session, gregexpr("(?s)```r\n.*?```", session, perl = TRUE))[[1]]
  gsub("```r\n|```", "", blocks)
}

test_that("the README's worked session runs and finds the effect", {
  code <- readme_session()
  skip_if(is.null(code), "README.md is not beside the tests")
  expect_gte(length(code), 3)
  env <- new.env()
  pdf(NULL)
  on.exit(dev.off())
  eval(parse(text = code), env)
  # the effect of 5 points lies inside each error model's interval
  for (f in c(list(env$fit), env$models[-1])) {
    e <- env$effect(f)
    expect_true(e[["lower"]] < 5 && 5 < e[["upper"]])
  }
  expect_identical(names(env$models), c("gaussian", "t", "mixture"))
  lm <- vapply(env$models, function(f) f$logmargls$logmarg, 0)
  expect_true(all(is.finite(lm)))
})
