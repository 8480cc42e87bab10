[...document.querySelectorAll('input[placeholder*="作品名称"]')].map(e=>e.value).filter(Boolean)
