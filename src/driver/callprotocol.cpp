// The protocol shared by every .Call routine: RNG scope, exceptions turned
// into R conditions, the scope left before the condition is raised.
#include "driver/driver.h"

#include "distributions/distributions.h"

callstatus_ callbody_(const std::function<SEXP()>& body) {
    callstatus_ status;
    rng::enterscope();
    try {
        status.value = body();
    } catch (Rcpp::internal::InterruptedException&) {
        status.failure = callfailure_::interrupt;
    } catch (Rcpp::LongjumpException& ex) {
        status.failure = callfailure_::longjump;
        status.value = ex.token;  // kept alive by R's precious list until resumed
    } catch (Rcpp::exception& ex) {
        status.failure = callfailure_::condition;
        status.value = rcpp_exception_to_r_condition(ex);
    } catch (std::exception& ex) {
        status.failure = callfailure_::condition;
        status.value = exception_to_r_condition(ex);
    } catch (...) {
        status.failure = callfailure_::condition;
        status.value = string_to_try_error("c++ exception (unknown reason)");
    }
    PROTECT(status.value);
    rng::exitscope();
    return status;
}

SEXP callfinish_(callstatus_ status) {
    static SEXP stop_sym = Rf_install("stop");
    UNPROTECT(1);  // the protection taken by callbody_
    switch (status.failure) {
    case callfailure_::none:
        return status.value;
    case callfailure_::interrupt:
        Rf_onintr();
        return R_NilValue;
    case callfailure_::longjump:
        Rcpp::internal::resumeJump(status.value);
        return R_NilValue;
    case callfailure_::condition:
        break;
    }
    SEXP expr = PROTECT(Rf_lang2(stop_sym, status.value));
    Rf_eval(expr, R_BaseEnv);
    UNPROTECT(1);
    return R_NilValue;
}
