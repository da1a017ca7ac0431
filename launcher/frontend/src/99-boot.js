// Everything above is declared; start the page.
bootPage();
