sessionStorage.getItem('hvReleaseBatchID')
