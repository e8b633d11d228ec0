// The protocol shared by every .Call routine: RNG scope, exceptions turned
// into R conditions, the scope left before the condition is raised.
#include "driver/driver.h"

#include "distributions/distributions.h"

// What ended the body, once the RNG scope is left.
enum class callfailure_ { none, interrupt, longjump, condition };

SEXP callroutine_(const std::function<SEXP()>& body) {
    static SEXP stop_sym = Rf_install("stop");
    callfailure_ failure = callfailure_::none;
    SEXP result = R_NilValue;
    SEXP condition = R_NilValue;
    rng::enterscope();
    try {
        result = body();
    } catch (Rcpp::internal::InterruptedException&) {
        failure = callfailure_::interrupt;
    } catch (Rcpp::LongjumpException& ex) {
        failure = callfailure_::longjump;
        condition = ex.token;  // kept alive by R's precious list until resumed
    } catch (Rcpp::exception& ex) {
        failure = callfailure_::condition;
        condition = rcpp_exception_to_r_condition(ex);
    } catch (std::exception& ex) {
        failure = callfailure_::condition;
        condition = exception_to_r_condition(ex);
    } catch (...) {
        failure = callfailure_::condition;
        condition = string_to_try_error("c++ exception (unknown reason)");
    }
    PROTECT(result);
    PROTECT(condition);
    rng::exitscope();
    if (failure == callfailure_::interrupt) {
        Rf_onintr();
        result = R_NilValue;
    } else if (failure == callfailure_::longjump) {
        UNPROTECT(2);
        Rcpp::internal::resumeJump(condition);
    } else if (failure == callfailure_::condition) {
        SEXP expr = PROTECT(Rf_lang2(stop_sym, condition));
        Rf_eval(expr, R_BaseEnv);
        UNPROTECT(1);
    }
    UNPROTECT(2);
    return result;
}
