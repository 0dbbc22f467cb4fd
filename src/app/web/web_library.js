// JavaScript the page's program needs from the toolchain's library: SDL's audio resumes the
// browser's audio context on the first tap through autoResumeAudioContext.
mergeInto(LibraryManager.library, {
  sg_web_page_support__deps: ['$autoResumeAudioContext', '$dynCall', '$getWasmTableEntry'],
  sg_web_page_support: function() {},
});
