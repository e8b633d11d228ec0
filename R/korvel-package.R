#' korvel: Bayesian analysis of the sharp regression-discontinuity design
#'
#' The estimation and the two utility routines are reached through `.Call`:
#' `.Call("_korvel_korvelvdxlam0", ...)`, `.Call("_korvel_summaryout", m)` and
#' `.Call("_korvel_rndgnew", rows, cols, shape)`.
"_PACKAGE"
