// The protocol shared by every .Call routine: RNG scope, exceptions turned
// into R conditions, the scope left before the condition is raised.
#include "driver/internal.h"

#include "distributions/distributions.h"

#include <new>
#include <stdexcept>

namespace driver {

callstatus callbody(const char* routine, const std::function<SEXP()>& body) {
    callstatus status;
    korvel::detail::forgetstores();
    rng::enterscope();
    try {
        status.value = body();
    } catch (Rcpp::internal::InterruptedException&) {
        status.failure = callfailure::interrupt;
    } catch (Rcpp::LongjumpException& ex) {
        status.failure = callfailure::longjump;
        status.value = ex.token;  // kept alive by R's precious list until resumed
    } catch (Rcpp::exception& ex) {
        status.failure = callfailure::condition;
        status.value = rcpp_exception_to_r_condition(ex);
    } catch (std::bad_alloc&) {
        status.failure = callfailure::condition;
        status.value = exception_to_r_condition(
            std::runtime_error(korvel::detail::outofmemory(routine)));
    } catch (std::exception& ex) {
        status.failure = callfailure::condition;
        status.value = exception_to_r_condition(ex);
    } catch (...) {
        status.failure = callfailure::condition;
        status.value = string_to_try_error("c++ exception (unknown reason)");
    }
    PROTECT(status.value);
    rng::exitscope();
    return status;
}

SEXP callfinish(callstatus status) {
    static SEXP stop_sym = Rf_install("stop");
    UNPROTECT(1);  // the protection taken by callbody
    switch (status.failure) {
    case callfailure::none:
        return status.value;
    case callfailure::interrupt:
        Rf_onintr();
        return R_NilValue;
    case callfailure::longjump:
        Rcpp::internal::resumeJump(status.value);
        return R_NilValue;
    case callfailure::condition:
        break;
    }
    SEXP expr = PROTECT(Rf_lang2(stop_sym, status.value));
    Rf_eval(expr, R_BaseEnv);
    UNPROTECT(1);
    return R_NilValue;
}

}  // namespace driver
