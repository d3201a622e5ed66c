// Tells the site when this page first has the keyboard, so that a player's
// typing reaches it from then on (the end-to-end tests type only then). The
// page's name comes from the script element's data-page.
(function () {
  var page = document.currentScript && document.currentScript.getAttribute('data-page');
  if (!/^[a-z]{1,10}$/.test(page || '')) return;
  var told = false;
  function tell() {
    if (told || !document.hasFocus()) return;
    told = true;
    var u = '/bench/loaded?page=' + page + '-keys';
    if (!(navigator.sendBeacon && navigator.sendBeacon(u))) new Image().src = u;
  }
  addEventListener('focus', tell);
  addEventListener('load', tell);
})();
