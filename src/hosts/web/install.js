// The page's install button: shown while the browser offers to install the page as an app
// (it says so with a beforeinstallprompt event, and keeps its own offer back while the page
// shows the button), gone once the app is installed. The layout places it with the page's
// other buttons.
class RxInstall {
  constructor(button) {
    this.button = button;
    this.offer = null;
    window.addEventListener('beforeinstallprompt', (e) => {
      e.preventDefault();
      this.offer = e;
      button.hidden = false;
    });
    window.addEventListener('appinstalled', () => this.withdraw());
    button.addEventListener('click', () => {
      const offer = this.offer;
      if (!offer) return;
      // An offer answers one prompt; the browser makes a new one if the user declines.
      this.withdraw();
      offer.prompt().catch(() => {});
    });
  }

  withdraw() {
    this.offer = null;
    this.button.hidden = true;
  }
}

const rxInstall = new RxInstall(document.getElementById('install'));
