[...document.querySelectorAll('.auth-right-item .song-name')].map(e=>e.textContent.trim())
