location.pathname
