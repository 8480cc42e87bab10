sessionStorage.getItem('hvMaterialRejectedBatch')
